#!/bin/sh
# Runs one end-to-end case of zentravo: a temporary directory, a STATIS.DAT
# written by make_statis from a table, the real binary under faketime with
# the case's clock and time zone, then the exit code, standard output and
# the output file compared byte for byte with the expected files.
#
#   run_case.sh ZENTRAVO MAKE_STATIS CASE_FILE
#
# A case file sets: tz, now (local time), args, rc; and, when needed:
# records (a table in tables/), layout (14 or 18), expect_out, expect_err
# and expect_log (files in expected/; standard error, where @WORK@ stands
# for the temporary directory, must be empty without expect_err), log_name
# (default STATIS.LOG), stdin_file
# (default /dev/null), and the functions setup (before the run) and check
# (after it), both run in the temporary directory. unprivileged=yes runs the
# program as user and group 65534 when the tests run as root (who writes
# into read-only directories anyway), the directory given to that user after
# setup; file_size_limit=BYTES lets no file of the run grow past that size,
# so that writes beyond it fail as on a full disk. streams=together sends
# standard error where standard output goes, as `>log 2>&1` does: expect_out
# then holds both (@WORK@ standing for the directory there too). A case that
# cannot be run as it asks ends with exit code 77: skipped.
set -u
zentravo=$1
make_statis=$2
case_file=$3
cases_dir=$(cd "$(dirname "$case_file")" && pwd)
base=$(dirname "$cases_dir")

work=$(mktemp -d "${TMPDIR:-/tmp}/zentravo_e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT

# faketime preloads its library, which the sanitizer build would otherwise
# refuse to run after.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
export ASAN_OPTIONS

records= layout=14 expect_out= expect_err= expect_log= log_name=STATIS.LOG stdin_file=/dev/null
unprivileged= file_size_limit= streams=
setup() { :; }
check() { :; }
. "$case_file"

cd "$work" || exit 1
if [ -n "$records" ]; then
  "$make_statis" --layout "$layout" "$base/tables/$records" STATIS.DAT || exit 1
fi
setup || { echo "setup failed"; exit 1; }

as_user=
if [ "$unprivileged" = yes ] && [ "$(id -u)" = 0 ]; then
  if ! command -v setpriv >/dev/null 2>&1; then
    echo "skipped: the case needs setpriv (util-linux) to run as an unprivileged user"
    exit 77
  fi
  chown -R 65534:65534 "$work"
  as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
fi
limit=
if [ -n "$file_size_limit" ]; then
  if ! command -v prlimit >/dev/null 2>&1; then
    echo "skipped: the case needs prlimit (util-linux) to limit the file size"
    exit 77
  fi
  limit="prlimit --fsize=$file_size_limit"
fi

# A write past the size limit fails with EFBIG once its signal is ignored.
run_zentravo() {
  # shellcheck disable=SC2086
  (trap '' XFSZ; NO_FAKE_STAT=1 TZ=$tz exec $limit $as_user faketime "$now" "$zentravo" $args)
}
if [ "$streams" = together ]; then
  : >stderr.txt
  run_zentravo <"$stdin_file" >stdout.txt 2>&1
else
  run_zentravo <"$stdin_file" >stdout.txt 2>stderr.txt
fi
got=$?
# The directory as the program names it, by its real path too.
real_work=$(pwd -P)
sed -e "s|$real_work|@WORK@|g" -e "s|$work|@WORK@|g" stderr.txt >stderr.seen
stdout_seen=stdout.txt
if [ "$streams" = together ]; then
  sed -e "s|$real_work|@WORK@|g" -e "s|$work|@WORK@|g" stdout.txt >stdout.seen
  stdout_seen=stdout.seen
fi

status=0
if [ "$got" != "$rc" ]; then
  echo "exit code $got, expected $rc"
  status=1
fi
if [ -n "$expect_out" ] && ! cmp -s "$stdout_seen" "$base/expected/$expect_out"; then
  echo "standard output differs from expected/$expect_out:"
  diff "$base/expected/$expect_out" "$stdout_seen" | cat -A | head -40
  status=1
fi
if [ -n "$expect_err" ]; then
  if ! cmp -s stderr.seen "$base/expected/$expect_err"; then
    echo "standard error differs from expected/$expect_err:"
    diff "$base/expected/$expect_err" stderr.seen | cat -A | head -40
    status=1
  fi
elif [ -s stderr.txt ]; then
  echo "standard error should be empty:"
  cat stderr.txt
  status=1
fi
rm -f stderr.txt stderr.seen stdout.seen
if [ -n "$expect_log" ] && ! cmp -s "$log_name" "$base/expected/$expect_log"; then
  echo "$log_name differs from expected/$expect_log:"
  diff "$base/expected/$expect_log" "$log_name" | cat -A | head -40
  status=1
fi
check || { echo "check failed"; status=1; }
# No temporary output file is ever left behind.
if ls -A | grep -q '^\.'; then
  echo "left behind:"; ls -A
  status=1
fi
exit $status
