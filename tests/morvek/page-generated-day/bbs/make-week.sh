#!/bin/sh
# A generated week of a small BBS, 15 to 21 December, the same pattern every
# day (n = 0 for the 15th to 6 for the 21st), in time order:
# - on odd days QF1BBS forwards on port 3 at 02:00: one bulletin in (1000
#   bytes), one message out (500 bytes), 20 minutes connected;
# - QA1AAA connects on port 1 at (3 n):00, reads a message, uses the PG
#   program ECHO on the first two days, and leaves 10 minutes later;
# - QB2BBB connects on port 2 at 20:00 and downloads KEPS.TXT (even days) or
#   MAP.GIF (odd days) by YAPP, leaving 5 minutes later;
# and on the last day QC3CCC comes at 23:00 on port 4, which the
# configuration hides, and has a message rejected and one held.
set -eu
mkdir -p log
out=log/MORVEK.51
: > "$out"
# day hour minute channel text
line() { printf '12%02d%02d%02d00%02d%s\r\n' "$1" "$2" "$3" "$4" "$5" >> "$out"; }
for day in 15 16 17 18 19 20 21; do
  n=$((day - 15))
  if [ $((n % 2)) = 1 ]; then
    line $day 2 0 3 "CC QF1BBS-0"
    line $day 2 1 3 "MW 20${n}B F:QX1XX T:ALL@WW [1000] S:Bollettino"
    line $day 2 2 3 "MF 30${n} V:QF1BBS [500]"
    line $day 2 20 3 "XC"
  fi
  hour=$((n * 3))
  line $day $hour 0 1 "CA QA1AAA-0"
  line $day $hour 1 1 "MR 10${n}"
  if [ $n -le 1 ]; then line $day $hour 5 1 'DX PG\ECHO QA1AAA'; fi
  line $day $hour 10 1 "XA"
  line $day 20 0 2 "CB QB2BBB-0"
  if [ $((n % 2)) = 0 ]; then
    line $day 20 1 2 'YD C:\FBB\YAPP\KEPS.TXT'
  else
    line $day 20 1 2 'YD /var/ax25/fbb/yapp/MAP.GIF'
  fi
  line $day 20 5 2 "XB"
done
line 21 23 0 4 "CD QC3CCC-0"
line 21 23 1 4 "MJ 401"
line 21 23 2 4 "MH 402"
line 21 23 59 4 "XD"
