#!/bin/sh
# The Debian package as lintian sees it: no error and no warning. Its
# version is the one zentravo prints, and its maintainer, when one is given,
# the one the build was given.
# Usage: check_lintian.sh DEB|FOLDER ZENTRAVO [MAINTAINER]
set -eu
package=$1
zentravo=$2
wanted=${3:-}

# A folder stands for the one package in it.
if [ -d "$package" ]; then
  set -- "$package"/*.deb
  [ "$#" -eq 1 ] && [ -f "$1" ] || { echo "no single .deb in $package"; exit 1; }
  package=$1
fi
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is needed to check the package (Debian package lintian)"
  exit 1
fi
# The .changes beside the package brings its .buildinfo into the check too.
changes=${package%.deb}.changes
[ -f "$changes" ] || changes=$package
lintian --fail-on error,warning "$changes"
echo "lintian: no error and no warning in $(basename "$changes")"

version=$(dpkg-deb --field "$package" Version)
printed=$("$zentravo" | sed -n 's/^ *v\([0-9][0-9.]*\), .*/\1/p')
if [ "$version" != "$printed" ]; then
  echo "the package is version $version, zentravo prints v$printed"
  exit 1
fi
maintainer=$(dpkg-deb --field "$package" Maintainer)
if [ -n "$wanted" ] && [ "$maintainer" != "$wanted" ]; then
  echo "the package's maintainer is '$maintainer', the build was given '$wanted'"
  exit 1
fi
echo "version $version, maintainer $maintainer"
