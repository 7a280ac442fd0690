#!/bin/sh
# Builds the Debian package from the build tree, lists its contents and
# compares its files with the expected lists: those of the install under
# /usr, and the files of a system of its own (the configuration, a conffile,
# and the systemd units, which systemd-analyze checks offline where it is
# at hand), with the folder of the reports.
# Usage: check_package.sh CPACK BUILD_DIR EXPECTED_LIST SYSTEM_LIST
set -eu
cpack=$1
build=$2
expected=$3
system=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
set -- "$out"/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "cpack made no single .deb:"
  ls -l "$out"
  exit 1
fi
package=$1
echo "package: $(basename "$package")"
dpkg-deb --field "$package" Package Version Architecture Section Depends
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

# The units as systemd reads them, their programs those of the package.
if command -v systemd-analyze >/dev/null 2>&1; then
  dpkg-deb --extract "$package" "$out/root"
  mkdir "$out/units"
  for unit in "$out"/root/usr/lib/systemd/system/*; do
    sed "s|^ExecStart=/|ExecStart=$out/root/|" "$unit" >"$out/units/$(basename "$unit")"
  done
  if ! systemd-analyze verify --man=no "$out"/units/*; then
    echo "systemd-analyze verify found faults in the units"
    exit 1
  fi
  echo "systemd units: verified"
else
  echo "systemd units: not verified (no systemd-analyze here)"
fi
