#!/bin/sh
# Installs the build tree into a temporary prefix and compares the files
# installed with the expected list; the manual pages must be whole gzip
# files and the programs executable.
# Usage: check_install.sh CMAKE BUILD_DIR EXPECTED_LIST
set -eu
cmake=$1
build=$2
expected=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/list"
if ! LC_ALL=C sort "$expected" | diff -u - "$work/list"; then
  echo "installed files differ from $expected (- expected, + installed)"
  exit 1
fi
for program in morvek zentravo; do
  [ -x "$prefix/bin/$program" ] || { echo "bin/$program is not executable"; exit 1; }
done
for page in "$prefix"/share/man/man1/*.gz; do
  gzip -t "$page" || { echo "$page is not a whole gzip file"; exit 1; }
done
echo "installed:"
sed 's/^/  /' "$work/list"
