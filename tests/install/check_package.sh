#!/bin/sh
# Builds the Debian package from the build tree, lists its contents and
# compares its files with the expected list, under /usr.
# Usage: check_package.sh CPACK BUILD_DIR EXPECTED_LIST
set -eu
cpack=$1
build=$2
expected=$3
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

# Files and links only (directories end in '/'), without the ./usr/ prefix.
dpkg-deb --contents "$package" | awk '{ print $6 }' | grep -v '/$' |
  sed 's|^\./usr/||' | LC_ALL=C sort >"$out/contents"
if ! LC_ALL=C sort "$expected" | diff -u - "$out/contents"; then
  echo "package files differ from $expected (- expected, + packaged)"
  exit 1
fi
