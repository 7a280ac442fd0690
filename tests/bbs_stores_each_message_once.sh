#!/bin/sh
# The BBS itself against the ids of morvek's messages: Debian's fbb daemon,
# run in a scratch copy of its tree, takes the import file that morvek
# writes. The first run's bulletin and message are stored; the same run
# again (a timer's catch-up run, or one by hand after a failure) stores
# nothing new, since the BBS has seen their ids; the next day's run is
# stored.
#
# Usage: bbs_stores_each_message_once.sh MORVEK FAKETIME
#
# Runs only when FBB_TOOLS_SYSTEM_TESTS=1 (it starts a daemon, and the
# package fbb comes from scripts/install-packages), as root (the daemon
# runs in a network namespace of its own, with no interface up, so its
# telnet port reaches nobody) and with fbb installed; otherwise it says why
# and exits 77, which CTest shows as skipped. Every BBS import is checked
# once a minute, so the test takes a few minutes.
set -u

morvek=$1
faketime=${2:-}

skip() {
  echo "skipped: $*"
  exit 77
}

[ "${FBB_TOOLS_SYSTEM_TESTS:-}" = 1 ] ||
  skip "it starts Debian's fbb daemon; set FBB_TOOLS_SYSTEM_TESTS=1 (scripts/test-all does)"
[ "$(id -u)" -eq 0 ] || skip "the daemon's network namespace needs root"
[ -x /usr/sbin/xfbbd ] && [ -d /etc/ax25/fbb ] ||
  skip "Debian's fbb is not installed (apt-get install fbb, or scripts/install-packages)"
command -v unshare >/dev/null 2>&1 || skip "unshare (util-linux) is missing"
[ -n "$faketime" ] && [ -x "$faketime" ] || skip "faketime is missing"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/bbs_ids.XXXXXX") || exit 1
daemon=""
cleanup() {
  if [ -n "$daemon" ]; then
    kill "$daemon" 2>/dev/null
    wait "$daemon" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAILED: $*"
  echo "--- the daemon's last lines:"
  tail -c 2000 "$scratch/daemon.out" 2>/dev/null | tr -s '\r' '\n' | tail -15
  exit 1
}

# The BBS's tree: its configuration copied, its data folders made, its
# fbb.conf pointing into the scratch directory, one telnet port.
conf=$scratch/etc
data=$scratch/data
mkdir -p "$conf" "$data" || exit 1
cp -r /etc/ax25/fbb/. "$conf/" || exit 1
for folder in mail binmail; do
  for n in 0 1 2 3 4 5 6 7 8 9; do mkdir -p "$data/$folder/mail$n"; done
done
mkdir -p "$data/oldmail" "$data/log" "$data/sat" "$data/wp" "$data/fbbdos/yapp"
{
  echo "version = FBB7.0.11"
  echo "callsign = QZ9ZZZ.ITA.EU"
  echo "ssid = 0"
  echo "qraloc = JN61FW"
  echo "city = Roma"
  echo "name = Sysop"
  echo "sysop = QZ9ZZZ"
  echo "loca = 0"
  sed -e "s#/etc/ax25/fbb#$conf#g" -e "s#/var/ax25/fbb#$data#g" /etc/ax25/fbb/fbbopt.conf
} >"$conf/fbb.conf"
grep -q "^import = $data/mail/mail.in" "$conf/fbb.conf" ||
  fail "fbbopt.conf of this fbb names no import file under /var/ax25/fbb"
cat >"$conf/port.sys" <<'EOF'
# FBB7.0.11
#Ports TNCs
 1     1
#Com Interface Adress (Hex) Baud
 1   9         4E57         0
#TNC NbCh Com MultCh Pacln Maxfr NbFwd MxBloc M/P-Fwd Mode  Freq
 0   0    0   0      0     0     0     0      00/01   ----  File-fwd.
 1   2    1   0      250   2     1     10     00/15   TUY   Telnet
# End of file.
EOF
import=$data/mail/mail.in
export FBBCONF="$conf/fbb.conf"

# The first start makes the BBS's files, asking before each; then the
# daemon. Its output is bounded, should it ever ask again with no one there.
(cd "$data" && yes Y | /usr/sbin/xfbbd -i -v 2>&1 | head -c 1000000 >"$scratch/init.out")
[ -f "$data/dirmes.sys" ] || fail "the BBS did not set up its tree: $(cat "$data/ERROR.SYS" 2>/dev/null)"
cd "$data" || exit 1
unshare --net /usr/sbin/xfbbd -v -n </dev/null >"$scratch/daemon.out" 2>&1 &
daemon=$!
waited=0
until grep -q "xfbbd ready and running" "$scratch/daemon.out" 2>/dev/null; do
  kill -0 "$daemon" 2>/dev/null || fail "the daemon ended"
  [ "$waited" -lt 120 ] || fail "the daemon did not start within 120 s"
  [ "$(wc -c <"$scratch/daemon.out")" -lt 10000000 ] || fail "the daemon keeps writing"
  sleep 1
  waited=$((waited + 1))
done

# morvek's side: a week's log with two days, a bulletin and a personal
# message a day, straight into the BBS's import file.
bbs=$scratch/morvek
mkdir -p "$bbs/log" || exit 1
cat >"$bbs/log/fbblog26.51" <<'EOF'
122109000001CA QA1ABC-0
122109050001XA
122110000001CA QA1ABC-0
122110100001XA
122209000001CA QA1ABC-0
122209050001XA
122210000001CA QA1ABC-0
122210100001XA
EOF
cat >"$bbs/morvek.cfg" <<EOF
QZ9ZZZ 10 NO
$bbs/log/
$import
TELNET
$bbs/rapporto.txt
NONE
NOBODY
1 FILE 99 99 99 99 99
-STOP-
1 ALL    COMPLETO Rapporto \$G di \$C del \$D
1 QA1ABC PARZIALE Statistiche \$T di \$C
EOF

# morvek on the morning of `day`, into the import file of `cfg`.
run_morvek() {
  (cd "$bbs" && TZ=UTC MORVEK_CFG=$2 "$faketime" "$1 08:00:00" "$morvek" /N /F 51 \
    >"$scratch/morvek.out" 2>&1) || fail "morvek on $1: $(cat "$scratch/morvek.out")"
}

# The messages the BBS has stored, held ones (its default holds local
# bulletins for the sysop) among them.
stored() {
  find "$data/mail" -name 'm_*.mes' -o -name '*.hld' | wc -l
}

# Waits until the BBS has taken the import file, at most three minutes.
imported() {
  waited=0
  while [ -e "$import" ]; do
    kill -0 "$daemon" 2>/dev/null || fail "the daemon ended"
    [ "$waited" -lt 180 ] || fail "the BBS did not take $import within 180 s"
    sleep 2
    waited=$((waited + 2))
  done
  # The import is done when the lock it holds meanwhile is gone.
  while [ -e "$data/mail/mail.lck" ]; do sleep 1; done
}

# The ids of a day's messages, from the same run into a file of its own.
ids_of() {
  sed -e "s#^$import\$#$scratch/ids.in#" "$bbs/morvek.cfg" >"$scratch/ids.cfg"
  rm -f "$scratch/ids.in"
  run_morvek "$1" "$scratch/ids.cfg"
  sed -n 's/^S.* \$\([0-9A-Z]*\)$/\1/p' "$scratch/ids.in"
}

first_ids=$(ids_of 2026-12-22)
next_ids=$(ids_of 2026-12-23)
[ "$(echo "$first_ids" | wc -w)" -eq 2 ] || fail "the run makes no two ids: $first_ids"

echo "the first run for 21 December: $first_ids"
before=$(stored)
run_morvek 2026-12-22 "$bbs/morvek.cfg"
imported
after_first=$(stored)
[ "$after_first" -eq $((before + 2)) ] ||
  fail "the first import stored $((after_first - before)) messages, not 2"
for id in $first_ids; do
  grep -aq "$id" "$data/wfbid.sys" || fail "the BBS keeps no id $id"
done

echo "the same run again"
run_morvek 2026-12-22 "$bbs/morvek.cfg"
imported
after_second=$(stored)
[ "$after_second" -eq "$after_first" ] ||
  fail "the same run imported again stored $((after_second - after_first)) messages, not 0"

echo "the run of the next day: $next_ids"
run_morvek 2026-12-23 "$bbs/morvek.cfg"
imported
after_third=$(stored)
[ "$after_third" -eq $((after_second + 2)) ] ||
  fail "the next day's import stored $((after_third - after_second)) messages, not 2"

echo "the BBS stored each message once: $before, $after_first, $after_second, $after_third"
exit 0
