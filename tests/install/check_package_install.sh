#!/bin/sh
# The Debian package as a sysop gets it: installed on this machine with
# dpkg, a real week's log of the BBS put where the BBS writes it, then
# /usr/bin/morvek run from another folder the day after the log. The report
# must appear where the package's configuration says, and no message may go
# to the BBS's import file. Then the package is purged.
#
# It changes the machine, so it runs only as root, and one run at a time
# (the test suites of several checkouts may run on one machine): it holds an
# exclusive lock on a fixed file throughout. It leaves alone a machine that
# has the package, a BBS tree or the configuration already, and removes all
# it made. Exit status 77: skipped.
# Usage: check_package_install.sh CPACK BUILD_DIR SAMPLE_LOG
set -eu
cpack=$1
build=$2
sample=$3
lock_file=/tmp/fbb-tools-package-test.lock
config=/etc/ax25/fbb/morvek.cfg
bbs=/var/ax25/fbb
reports=/var/lib/fbb-tools

skip() {
  echo "skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-query faketime flock; do
  command -v "$tool" >/dev/null 2>&1 || skip "no $tool here"
done

exec 9>"$lock_file"
if ! flock -w 900 9; then
  echo "another run of this test has held $lock_file for 15 minutes"
  exit 1
fi

if dpkg-query -W -f='${Status}\n' fbb-tools 2>/dev/null | grep -q ' installed$'; then
  skip "the package fbb-tools is installed on this machine"
fi
[ ! -e "$config" ] || skip "$config exists on this machine"
[ ! -e "$bbs" ] || skip "this machine has a BBS tree $bbs"
[ ! -e "$reports" ] || skip "$reports exists on this machine"

out=$(mktemp -d)
# The top of the BBS tree that this test makes, removed at the end.
made=$bbs
[ -e /var/ax25 ] || made=/var/ax25
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    dpkg --purge fbb-tools >"$out/purge.log" 2>&1 || cat "$out/purge.log"
  fi
  rm -rf "$made" "$out"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "$1"
  [ -f "$out/console" ] && { echo "--- console"; cat "$out/console"; }
  exit 1
}

# dpkg waits for no one: another install on the machine (apt) is waited for
# here, up to five minutes.
dpkg_install() {
  tries=0
  until dpkg -i "$1" >"$out/dpkg.log" 2>&1; do
    tries=$((tries + 1))
    if ! grep -q 'lock' "$out/dpkg.log" || [ "$tries" -ge 60 ]; then
      cat "$out/dpkg.log"
      return 1
    fi
    sleep 5
  done
}

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out/package" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
set -- "$out"/package/*.deb
[ "$#" -eq 1 ] && [ -f "$1" ] || fail "cpack made no single .deb"
installed=yes
dpkg_install "$1" || fail "dpkg -i $(basename "$1") failed"
echo "installed $(basename "$1")"

[ -f "$config" ] || fail "no $config after the install"
[ -d "$reports" ] || fail "no $reports after the install"
# The report and the import file of the configuration (lines 5 and 3 that
# are no comments).
setting() {
  awk -v want="$1" '/^#/ || /^$/ { next } { if (++n == want) { print $1; exit } }' "$config"
}
report=$(setting 5)
import=$(setting 3)

mkdir -p "$bbs/log" "$out/elsewhere"
cp "$sample" "$bbs/log/fbblog26.51"
# A sanitizer build must accept faketime's library loaded before it.
asan="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
status=0
(cd "$out/elsewhere" && env -u MORVEK_CFG TZ=UTC NO_FAKE_STAT=1 ASAN_OPTIONS="$asan" \
  faketime '2026-12-23 08:00:00' /usr/bin/morvek /N) >"$out/console" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "/usr/bin/morvek /N ended with exit status $status"
grep -q 'Log in esame : fbblog26.51' "$out/console" || fail "the log read is not fbblog26.51"
[ -f "$report" ] || fail "no report at $report, where $config puts it"
[ "$(head -n 1 "$report")" = "Morvek v3.9i" ] || fail "$report does not start with the program's name"
grep -q 'dal 22/12/26 ore: ' "$report" || fail "$report is not the report of 22 December"
[ ! -e "$import" ] || fail "the import file $import was created: no directive is active"
[ ! -e "${import%.*}.lck" ] || fail "a lock beside the import file was left"
echo "the report of 22 December is at $report; no import file"

dpkg --purge fbb-tools >"$out/purge.log" 2>&1 || { cat "$out/purge.log"; fail "dpkg --purge failed"; }
installed=""
for gone in /usr/bin/morvek /usr/bin/zentravo "$config" "$reports" \
    /usr/lib/systemd/system/morvek-daily.timer; do
  [ ! -e "$gone" ] || fail "$gone is still there after the purge"
done
echo "purged: nothing of the package is left"
