#!/bin/sh
# The example MORVEK.CFG drives a whole weekly run once its /var/fbb paths
# are moved into a temporary tree: its nine settings are accepted, every
# directive line is carried out, and the files land where its comments say.
# morvek is started through a symbolic link, as the README suggests, and
# must still find the configuration beside the real program.
# Usage: check_example_config.sh MORVEK EXAMPLE_CFG
set -eu
# The configuration beside the program, not one the environment names.
unset MORVEK_CFG
morvek=$1
example=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools/bin" "$work/log" "$work/mail" "$work/stat" "$work/link" "$work/www"
cp "$morvek" "$work/tools/bin/morvek"
sed "s|/var/fbb|$work|g" "$example" >"$work/tools/bin/MORVEK.CFG"
ln -s "$work/tools/bin/morvek" "$work/link/morvek"

# A few lines of a week's log, as the BBS writes them (CR LF): AB1CD
# connects on port 1 (channel 2), writes a message and disconnects.
printf '%s\r\n' \
  '122210332700SI *** BBS Initialize' \
  '122210334402CA AB1CD-0' \
  '122210334902MS 101P F:AB1CD T:QA2XY@ [50] S:Hello' \
  '122210340002XB' >"$work/log/MORVEK.51"

fail() {
  echo "$1"
  echo "--- console"
  cat "$work/console"
  exit 1
}

status=0
(cd "$work/stat" && "$work/link/morvek" /N /T) >"$work/console" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "morvek /N /T ended with exit status $status"

report=$work/stat/rapporto.txt
import=$work/mail/import.txt
[ -f "$report" ] || fail "no report at $report"
[ "$(head -n 1 "$report")" = "Morvek v3.9i" ] || fail "the report does not start with the program's name"
[ -f "$import" ] || fail "no import file at $import"

# The three messages of the directives, in their order, each closed.
heads=$(grep -E '^SP? ' "$import" | cut -c1-18)
expected_heads=$(printf '%s\n' 'S  ALL    < QZ9ZZZ' 'S  SYSOP  < QZ9ZZZ' 'SP AB1CD  < QZ9ZZZ')
[ "$heads" = "$expected_heads" ] || fail "message heads in the import file: $heads"
[ "$(grep -c '^/EX$' "$import")" -eq 3 ] || fail "the import file does not hold three closed messages"
grep -q "^Attivita' settimanale di QZ9ZZZ del [0-3][0-9]/[01][0-9]/[0-9][0-9][0-9][0-9]\$" "$import" ||
  fail "the first title is not expanded"

# The web pages of the week and of AB1CD.
grep -q '<h1>Rapporto settimanale di attività di QZ9ZZZ Packet BBS</h1>' "$work/www/settimana.html" ||
  fail "no page of the week in $work/www"
grep -q '<caption>I dati di AB1CD su ogni porta' "$work/www/ab1cd.html" ||
  fail "no page of AB1CD in $work/www"
# The history of the weeks, linked with the page of the week, and the
# numbers with the history's row.
grep -q '<h1>Storico settimanale di QZ9ZZZ Packet BBS</h1>' "$work/www/storico.html" ||
  fail "no history page in $work/www"
grep -q '<a href="settimana.html">Il rapporto del periodo</a>' "$work/www/storico.html" ||
  fail "the history page does not link to the page of the week"
grep -q '<a href="storico.html">Lo storico delle settimane</a>' "$work/www/settimana.html" ||
  fail "the page of the week does not link to the history page"
grep -q '"format": "morvek-settimana"' "$work/www/settimana.json" ||
  fail "no numbers as data in $work/www"
grep -q '"history": \[' "$work/www/settimana.json" ||
  fail "the numbers as data have no history"

# VERIFICA for a station that was not seen, and no station over the limits:
# no per-station file.
leftover=$(cd "$work/stat" && ls | grep -v '^rapporto.txt$' || true)
[ -z "$leftover" ] || fail "unexpected files in the working directory: $leftover"
echo "the example configuration ran a weekly report, its three messages, two pages, the history page and the numbers as data"
