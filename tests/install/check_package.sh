#!/bin/sh
# The Debian package as built: its files are those of the install under /usr
# and of a system of its own (the configuration, a conffile, and the systemd
# units), with the folder of the reports; its maintainer scripts, which
# debhelper wrote, stop the units on removal, remove the timers' links and
# the reports on purge and have systemd reload its units; the units as
# systemd reads them (systemd-analyze verify, and their exposure under
# systemd-analyze security at most 1.5 of 10), where systemd-analyze is at
# hand.
# Usage: check_package.sh DEB|FOLDER EXPECTED_LIST SYSTEM_LIST
set -eu
package=$1
expected=$2
system=$3
# A folder stands for the one package in it.
if [ -d "$package" ]; then
  set -- "$package"/*.deb
  [ "$#" -eq 1 ] && [ -f "$1" ] || { echo "no single .deb in $package"; exit 1; }
  package=$1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "package: $(basename "$package")"
dpkg-deb --field "$package" Package Version Architecture Section Depends Suggests
dpkg-deb --contents "$package"

# Files and links only (directories end in '/'), without the leading ./.
dpkg-deb --contents "$package" | awk '{ print $6 }' >"$out/entries"
grep -v '/$' "$out/entries" | sed 's|^\./||' | LC_ALL=C sort >"$out/contents"
{ sed 's|^|usr/|' "$expected"; cat "$system"; } | LC_ALL=C sort >"$out/expected"
if ! diff -u "$out/expected" "$out/contents"; then
  echo "package files differ from $expected and $system (- expected, + packaged)"
  exit 1
fi
grep -qx './var/lib/fbb-tools/' "$out/entries" || {
  echo "the package does not make the folder of the reports, /var/lib/fbb-tools"
  exit 1
}

# An upgrade keeps the sysop's configuration.
conffiles=$(dpkg-deb --info "$package" conffiles 2>/dev/null || true)
want=$(grep '^etc/' "$system" | sed 's|^|/|')
if [ "$conffiles" != "$want" ]; then
  echo "conffiles of the package: '$conffiles', expected '$want'"
  exit 1
fi
echo "conffiles: $conffiles"

# What the maintainer scripts do with the units.
mkdir "$out/control"
dpkg-deb --control "$package" "$out/control"
status=0
holds() {
  script=$1
  line=$2
  why=$3
  if ! grep -qF -- "$line" "$out/control/$script" 2>/dev/null; then
    echo "the $script does not $why: no line '$line'"
    status=1
  fi
}
timers="'morvek-daily.timer' 'zentravo-monthly.timer'"
services="'morvek-daily.service' 'zentravo-monthly.service'"
holds postinst 'systemctl --system daemon-reload' 'have systemd reload its units'
holds prerm "deb-systemd-invoke stop $timers" 'stop the timers on removal'
holds prerm "deb-systemd-invoke stop $services" 'stop a running job on removal'
holds postrm 'systemctl --system daemon-reload' 'have systemd forget the units on removal'
holds postrm "deb-systemd-helper purge $timers" "remove the timers' links on purge"
holds postrm 'rm -rf /var/lib/fbb-tools' 'remove the reports on purge'
[ "$status" -eq 0 ] || exit 1
echo "maintainer scripts: the units reloaded, stopped on removal, their links removed on purge"

# The units as systemd reads them, their programs those of the package.
if command -v systemd-analyze >/dev/null 2>&1; then
  dpkg-deb --extract "$package" "$out/root"
  mkdir "$out/units"
  for unit in "$out"/root/lib/systemd/system/*; do
    sed "s|^ExecStart=/|ExecStart=$out/root/|" "$unit" >"$out/units/$(basename "$unit")"
  done
  if ! systemd-analyze verify --man=no "$out"/units/*; then
    echo "systemd-analyze verify found faults in the units"
    exit 1
  fi
  echo "systemd units: verified"
  for service in "$out"/units/*.service; do
    if ! systemd-analyze security --offline=true --threshold=15 --no-pager "$service" \
        >"$out/security" 2>&1; then
      cat "$out/security"
      echo "$(basename "$service") is more exposed than 1.5 (systemd-analyze security)"
      exit 1
    fi
    tail -n 1 "$out/security"
  done
else
  echo "systemd units: not verified (no systemd-analyze here; Debian package systemd)"
fi
