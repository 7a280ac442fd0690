#!/bin/sh
# The Debian package's life on this machine, as a sysop lives it:
#   - installed with dpkg, beside Debian's BBS fbb where that is installed
#     (the BBS's folders and files stay as they are); the timers are not
#     enabled;
#   - both jobs run as their systemd units would run them (run_like_unit.sh),
#     on a week's log and a STATIS.DAT of the BBS in a scratch tree that
#     stands in for /var/ax25/fbb in their mount namespace (the machine's
#     own is neither seen nor changed, nor made where it is missing): the
#     report lands where the package's configuration says, nothing is posted
#     to the BBS, STATIS.LOG is written;
#   - the configuration edited and the daily timer enabled, then the package
#     upgraded to a second version, built here with a higher version: the
#     edit is kept, the timer still enabled;
#   - removed: the units stopped, the programs gone, the configuration kept;
#   - purged: the timers' links, the configuration and the reports gone,
#     nothing of the package left.
#
# Where systemd runs, systemctl shows the units' states. Where it does not (a
# container), dpkg runs in a mount namespace of its own that shows the
# maintainer scripts a running systemd (/run/systemd/system) and stand-ins of
# systemctl and deb-systemd-invoke that note each call: so what the scripts
# would ask of systemd is seen, and the links in /etc/systemd/system and
# deb-systemd-helper's state are checked as they are on the disk.
#
# It changes the machine, so it runs only when FBB_TOOLS_SYSTEM_TESTS=1 asks
# for it, as root, and one run at a time (the tests of several checkouts may
# run on one machine): it holds an exclusive lock on a fixed file throughout.
# It leaves alone a machine where fbb-tools is installed or has left files,
# and removes all it made. Exit status 77: skipped.
# Usage: check_package_install.sh BUILD_PACKAGE DEB|FOLDER SAMPLE_LOG STATIS_DAT
set -eu
build_package=$1
first=$2
sample=$3
statis=$4
# A folder stands for the one package in it.
if [ -d "$first" ]; then
  set -- "$first"/*.deb
  [ "$#" -eq 1 ] && [ -f "$1" ] || { echo "no single .deb in $first"; exit 1; }
  first=$1
fi
here=$(cd "$(dirname "$0")" && pwd)
lock_file=/tmp/fbb-tools-package-test.lock
config=/etc/ax25/fbb/morvek.cfg
reports=/var/lib/fbb-tools
units=/lib/systemd/system
wants=/etc/systemd/system/timers.target.wants
helper_state=/var/lib/systemd/deb-systemd-helper-enabled

skip() {
  echo "skipped: $1"
  exit 77
}
[ "${FBB_TOOLS_SYSTEM_TESTS:-}" = 1 ] ||
  skip "it installs the package on this machine; FBB_TOOLS_SYSTEM_TESTS=1 runs it (scripts/test-all sets it)"
[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-query faketime flock unshare mount; do
  command -v "$tool" >/dev/null 2>&1 || skip "no $tool here"
done

out=$(mktemp -d)
installed=""
cleanup() {
  if [ -n "$installed" ]; then
    dpkg --purge fbb-tools >"$out/purge.log" 2>&1 || cat "$out/purge.log"
  fi
  rm -rf "$out"
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "$1"
  [ -f "$out/console" ] && { echo "--- console"; cat "$out/console"; }
  exit 1
}

# The second version, before the lock is taken.
version=$(dpkg-deb --field "$first" Version)
FBB_PACKAGE_VERSION=$version+upgrade1 "$build_package" "$out/second" >"$out/build.log" 2>&1 || {
  cat "$out/build.log"
  fail "the second version could not be built"
}
second=$(tail -n 1 "$out/build.log")

exec 9>"$lock_file"
if ! flock -w 900 9; then
  echo "another run of this test has held $lock_file for 15 minutes"
  exit 1
fi

state=$(dpkg-query -W -f='${db:Status-Abbrev}' fbb-tools 2>/dev/null || true)
case $state in
  "" | un*) ;;
  *) skip "the package fbb-tools is on this machine (dpkg status $state)" ;;
esac
[ ! -e "$config" ] || skip "$config exists on this machine"
[ ! -e "$reports" ] || skip "$reports exists on this machine"
# What of the units' links and state there is, to be none again at the end.
unit_traces() {
  find /etc/systemd/system /var/lib/systemd/deb-systemd-helper-enabled \
    /var/lib/systemd/deb-systemd-helper-masked \
    \( -name 'morvek-daily.*' -o -name 'zentravo-monthly.*' \) 2>/dev/null || true
}
[ -z "$(unit_traces)" ] || skip "this machine has links or state of the package's units: $(unit_traces)"

# The BBS's folders, as they were (Debian's fbb makes the first, the BBS
# the second when it first runs).
bbs_config_before=$(ls -A /etc/ax25/fbb 2>/dev/null || echo none)
bbs_tree_before=$(ls -A /var/ax25/fbb 2>/dev/null || echo none)

if [ -d /run/systemd/system ]; then
  with_systemd=yes
  echo "systemd runs here: the units' states as systemctl shows them"
else
  with_systemd=""
  asked=" (the maintainer scripts ask it of systemd)"
  echo "no systemd runs here: the maintainer scripts' calls of systemctl and" \
    "deb-systemd-invoke are noted by stand-ins, the links and deb-systemd-helper's" \
    "state are checked on the disk"
  mkdir "$out/stand-ins"
  for tool in systemctl deb-systemd-invoke; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$out" >"$out/stand-ins/$tool"
    chmod +x "$out/stand-ins/$tool"
  done
fi

# dpkg, with the maintainer scripts seeing systemd's stand-ins where there is
# no systemd. dpkg waits for no one: another install on the machine (apt) is
# waited for here, up to five minutes.
step=""
package() {
  step=$1
  shift
  echo "== $step" >>"$out/calls"
  tries=0
  while :; do
    if [ -n "$with_systemd" ]; then
      dpkg "$@" </dev/null >"$out/dpkg.log" 2>&1 && return 0
    else
      PATH=$out/stand-ins:$PATH unshare -m sh -c '
        mount --make-rprivate / && mount -t tmpfs -o mode=0755 tmpfs /run &&
        mkdir -p /run/systemd/system /run/lock && exec dpkg "$@"' sh "$@" \
        </dev/null >"$out/dpkg.log" 2>&1 && return 0
    fi
    tries=$((tries + 1))
    if ! grep -q 'lock' "$out/dpkg.log" || [ "$tries" -ge 60 ]; then
      cat "$out/dpkg.log"
      return 1
    fi
    sleep 5
  done
}
# The calls of one step, in one line each.
calls_of() {
  awk -v step="== $1" '$0 == step { on = 1; next } /^== / { on = 0 } on' "$out/calls"
}
called() {
  [ -n "$with_systemd" ] && return 0
  calls_of "$step" | grep -qxF -- "$1" || fail "$step: the maintainer scripts do not call '$1'"
}
unit_state() { systemctl "$1" "$2" 2>/dev/null || true; }
enabled() { [ -L "$wants/$1" ]; }

# The install.
installed=yes
package install -i "$first" || fail "dpkg -i $(basename "$first") failed"
echo "installed $(basename "$first")"
for file in /usr/bin/morvek /usr/bin/zentravo "$config" "$units/morvek-daily.timer"; do
  [ -e "$file" ] || fail "no $file after the install"
done
[ -d "$reports" ] || fail "no $reports after the install"
dpkg-query -W -f='${Conffiles}\n' fbb-tools | grep -q "^ $config " ||
  fail "dpkg does not hold $config as a conffile"
for timer in morvek-daily.timer zentravo-monthly.timer; do
  ! enabled "$timer" || fail "the install enabled $timer"
  # deb-systemd-helper knows the links to remove on purge.
  [ -f "$helper_state/$timer.dsh-also" ] || fail "deb-systemd-helper has no state of $timer"
  if [ -n "$with_systemd" ]; then
    [ "$(unit_state is-enabled "$timer")" = disabled ] || fail "$timer is not disabled after the install"
    [ "$(unit_state is-active "$timer")" != active ] || fail "the install started $timer"
  fi
done
called "systemctl --system daemon-reload"
calls_of install | grep -q 'enable' && fail "install: the maintainer scripts enable a unit"
echo "the timers are installed, not enabled"

# Both jobs, as their units run them.
mkdir -p "$out/bbs/log" "$out/bbs/mail"
cp "$sample" "$out/bbs/log/fbblog26.51"
cp "$statis" "$out/bbs/statis.dat"
setting() {
  awk -v want="$1" '/^#/ || /^$/ { next } { if (++n == want) { print $1; exit } }' "$config"
}
report=$(setting 5)
import=$(setting 3)
case $import in
  /var/ax25/fbb/*) ;;
  *) fail "the import file of $config, $import, is not in the BBS's tree" ;;
esac
status=0
mkdir "$out/layer-daily" "$out/layer-monthly"
unshare -m sh "$here/run_like_unit.sh" "$units/morvek-daily.service" "$out/bbs" \
  '2026-12-23 00:30:00' "$out/layer-daily" >"$out/console" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "morvek-daily.service's job ended with exit status $status"
grep -q 'Log in esame : fbblog26.51' "$out/console" || fail "the log read is not fbblog26.51"
[ -f "$report" ] || fail "no report at $report, where $config puts it"
[ "$(head -n 1 "$report")" = "Morvek v3.9i" ] || fail "$report does not start with the program's name"
grep -q 'dal 22/12/26 ore: ' "$report" || fail "$report is not the report of 22 December"
scratch_import=$out/bbs/${import#/var/ax25/fbb/}
[ ! -e "$scratch_import" ] || fail "the import file $import was created: no directive is active"
[ ! -e "${scratch_import%.*}.lck" ] || fail "a lock beside the import file $import was left"
echo "morvek-daily.service: the report of 22 December is at $report; nothing posted"

status=0
unshare -m sh "$here/run_like_unit.sh" "$units/zentravo-monthly.service" "$out/bbs" \
  '2027-01-01 00:45:00' "$out/layer-monthly" >"$out/console" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "zentravo-monthly.service's job ended with exit status $status"
[ "$(head -n 1 "$out/bbs/STATIS.LOG")" = "Analisi log del 12/2026" ] ||
  fail "no list of December 2026 in /var/ax25/fbb/STATIS.LOG"
echo "zentravo-monthly.service: the list of December 2026 is in /var/ax25/fbb/STATIS.LOG"
rm -f "$out/console"

# The sysop's edit, and the daily timer enabled.
echo "# edited by the sysop" >>"$config"
if [ -n "$with_systemd" ]; then
  systemctl enable --now morvek-daily.timer >/dev/null 2>&1 || fail "systemctl enable --now morvek-daily.timer failed"
else
  systemctl enable morvek-daily.timer >/dev/null 2>&1 || fail "systemctl enable morvek-daily.timer failed"
fi
enabled morvek-daily.timer || fail "systemctl enable made no link $wants/morvek-daily.timer"

# The upgrade.
package upgrade -i "$second" || fail "dpkg -i $(basename "$second") failed"
[ "$(dpkg-query -W -f='${Version}' fbb-tools)" = "$version+upgrade1" ] ||
  fail "the upgrade to $version+upgrade1 did not happen"
tail -n 1 "$config" | grep -qx '# edited by the sysop' || fail "the upgrade lost the edit of $config"
enabled morvek-daily.timer || fail "the upgrade disabled morvek-daily.timer"
! enabled zentravo-monthly.timer || fail "the upgrade enabled zentravo-monthly.timer"
if [ -n "$with_systemd" ]; then
  [ "$(unit_state is-active morvek-daily.timer)" = active ] || fail "morvek-daily.timer is not active after the upgrade"
fi
called "systemctl --system daemon-reload"
called "deb-systemd-invoke restart morvek-daily.timer zentravo-monthly.timer"
echo "upgraded to $version+upgrade1: the edit of $config kept, morvek-daily.timer still enabled"

# The removal.
package remove -r fbb-tools || fail "dpkg -r fbb-tools failed"
for gone in /usr/bin/morvek /usr/bin/zentravo "$units/morvek-daily.timer" "$units/morvek-daily.service"; do
  [ ! -e "$gone" ] || fail "$gone is still there after the removal"
done
tail -n 1 "$config" | grep -qx '# edited by the sysop' || fail "the removal did not keep $config"
if [ -n "$with_systemd" ]; then
  [ "$(unit_state is-active morvek-daily.timer)" != active ] || fail "the removal did not stop morvek-daily.timer"
fi
called "deb-systemd-invoke stop morvek-daily.timer zentravo-monthly.timer"
called "deb-systemd-invoke stop morvek-daily.service zentravo-monthly.service"
called "systemctl --system daemon-reload"
echo "removed: the timers stopped${asked:-}, the programs gone, $config kept"

# The purge.
package purge --purge fbb-tools || fail "dpkg --purge fbb-tools failed"
installed=""
for gone in "$config" "$reports" "$wants/morvek-daily.timer"; do
  [ ! -e "$gone" ] && [ ! -L "$gone" ] || fail "$gone is still there after the purge"
done
[ -z "$(unit_traces)" ] || fail "links or state of the units are left after the purge: $(unit_traces)"
[ -z "$(dpkg-query -W -f='${db:Status-Abbrev}' fbb-tools 2>/dev/null | grep -v '^un')" ] ||
  fail "dpkg still knows fbb-tools after the purge"
bbs_config_after=$(ls -A /etc/ax25/fbb 2>/dev/null || echo none)
[ "$bbs_config_after" = "$bbs_config_before" ] ||
  fail "/etc/ax25/fbb held '$bbs_config_before' before, '$bbs_config_after' after"
# The BBS may have written in its tree meanwhile, but no name of the jobs'.
for name in STATIS.LOG log/fbblog26.51; do
  if [ -e "/var/ax25/fbb/$name" ] && ! printf '%s\n' "$bbs_tree_before" | grep -qx "${name%%/*}"; then
    fail "/var/ax25/fbb/$name appeared on the machine: the jobs wrote outside their scratch tree"
  fi
done
echo "purged: the timers' links, $config and $reports gone, the BBS's folders as they were"
