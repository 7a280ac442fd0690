#!/bin/sh
# The Debian package as lintian sees it: no error. Its version is the one
# zentravo prints, and its maintainer the one the build was given.
# Usage: check_lintian.sh CPACK BUILD_DIR ZENTRAVO
set -eu
cpack=$1
build=$2
zentravo=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is needed to check the package (Debian package lintian)"
  exit 1
fi
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
package=$(ls "$out"/*.deb)
lintian --fail-on error "$package"
echo "lintian: no error in $(basename "$package")"

version=$(dpkg-deb --field "$package" Version)
printed=$("$zentravo" | sed -n 's/^ *v\([0-9][0-9.]*\), .*/\1/p')
if [ "$version" != "$printed" ]; then
  echo "the package is version $version, zentravo prints v$printed"
  exit 1
fi
maintainer=$(dpkg-deb --field "$package" Maintainer)
wanted=$(sed -n 's/^FBB_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
if [ "$maintainer" != "$wanted" ]; then
  echo "the package's maintainer is '$maintainer', the build was given '$wanted'"
  exit 1
fi
echo "version $version, maintainer $maintainer"
