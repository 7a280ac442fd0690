#!/bin/sh
# Both programs put a replaced file on the disk before it takes the name of
# the earlier one, so that a crash of the system cannot leave an empty
# report or list in its place: seen in the system calls of each run, under
# strace. The temporary file beside the target is synced (fsync), and only
# then renamed over it.
#
#   sync_before_rename.sh STRACE MORVEK ZENTRAVO EXAMPLE_BBS
#
# Exit code 77 (skipped) where strace may not trace a program here.
set -u
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
strace=$1
morvek=$(absolute "$2")
zentravo=$(absolute "$3")
example=$(absolute "$4")

# The leak check of a sanitizer build cannot run under a tracer.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export ASAN_OPTIONS

work=$(mktemp -d "${TMPDIR:-/tmp}/sync_before_rename.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
"$strace" -o /dev/null true 2>/dev/null || { echo "skipped: strace cannot trace here"; exit 77; }

# Whether, in the trace `file`, the temporary file of `target` is synced
# before it is renamed to `target`.
synced_before_renamed() {
  awk -v target="$2" '
    index($0, "fsync(") && index($0, "/." target ".") { synced = 1 }
    /rename/ && index($0, "/." target ".") && index($0, "\"" target "\"") {
      renamed = 1
      if (!synced) early = 1
    }
    END { exit !(renamed && synced && !early) }' "$1"
}

status=0

# morvek's report, beside the sample configuration; /T counts the sample's
# lines whatever today's date is.
mkdir bbs && cp -R "$example/." bbs && cp "$morvek" bbs/morvek
(cd bbs && env -u MORVEK_CFG "$strace" -f -y -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 \
  -o ../morvek.trace ./morvek /N /T >/dev/null 2>&1) || { echo "morvek failed"; status=1; }
if ! synced_before_renamed morvek.trace REPORT.TXT; then
  echo "morvek: the report is not synced before it is renamed:"
  cat morvek.trace
  status=1
fi

# zentravo's list.
(cd bbs && "$strace" -f -y -qq -e trace=fsync,fdatasync,rename,renameat,renameat2 \
  -o ../zentravo.trace "$zentravo" /T >/dev/null 2>&1) || { echo "zentravo failed"; status=1; }
if ! synced_before_renamed zentravo.trace STATIS.LOG; then
  echo "zentravo: the list is not synced before it is renamed:"
  cat zentravo.trace
  status=1
fi
exit $status
