# Dates each weekly log of FBB 7 as the BBS leaves it: changed last on the
# day of its last line (at noon), the year that of its name, fbblogYY.WW.
for log in log/fbblog??.??; do
  yy=$(basename "$log" | cut -c7-8)
  mmdd=$(tail -n 1 "$log" | cut -c1-4)
  TZ=UTC touch -d "20$yy-$(echo "$mmdd" | cut -c1-2)-$(echo "$mmdd" | cut -c3-4) 12:00:00" "$log"
done
