#!/bin/sh
# Renders each manual page as man(1) would on a UTF-8 terminal, with every
# groff warning on; any warning or error fails the check.
# Usage: check_man_pages.sh GROFF PAGE...
set -u
groff=$1
shift
status=0
for page in "$@"; do
  messages=$("$groff" -man -Tutf8 -ww -z "$page" 2>&1)
  rc=$?
  if [ "$rc" -ne 0 ] || [ -n "$messages" ]; then
    echo "$page: groff exit status $rc"
    [ -n "$messages" ] && echo "$messages"
    status=1
  else
    echo "$page: renders without warnings"
  fi
done
exit $status
