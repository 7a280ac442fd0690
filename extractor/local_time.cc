/*
 * Turns seconds since 1970 into local date and time, reusing what earlier calls learned. convert()
 * looks up the UTC day's slot: if learn_day() found one offset for that day, it adds the offset
 * and computes the date, otherwise it asks the zone about that very second. Both ways end in the
 * test of the year.
 */
#include "local_time.h"

namespace zentravo {

namespace {

constexpr int64_t seconds_per_day = 86400;
// Past these bounds the local year is outside 0 to 9999 whatever the zone's
// offset (always less than two days): 0000-01-01 and 10000-01-01 UTC.
constexpr int64_t first_listed_second = -62167219200 - 2 * seconds_per_day;
constexpr int64_t last_listed_second = 253402300800 + 2 * seconds_per_day;

// Rounds down where C++ division rounds towards zero: second -1 belongs to day -1, not day 0.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t seconds_of(const local_fields& f) {
  return days_from_civil(f.year, f.month, f.day) * seconds_per_day + f.hour * 3600 +
         f.minute * 60 + f.second;
}

bool listed_year(const local_fields& f) { return f.year >= 0 && f.year <= 9999; }

}  // namespace

// The civil-date algorithms of H. Hinnant ("chrono-compatible low-level date
// algorithms"), exact for every proleptic Gregorian date.
int64_t days_from_civil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  // Years start in March here, so that a leap day comes last: 1 March gives 0, 29 February gives
  // 337 + 28 = 365.
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

void civil_from_days(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  // The corrections keep the last day of a cycle in its own year: day 146096 gives (146096 - 100 +
  // 4 - 1) / 365 = 399, not 400.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = year_of_era + era * 400 + (month <= 2);
}

const local_time_cache::day_slot& local_time_cache::learn_day(int64_t day) {
  day_slot& slot = slots_[static_cast<uint64_t>(day) % slot_count];
  slot.used = true;
  slot.day = day;
  slot.uniform = false;
  const int64_t first = day * seconds_per_day;
  const int64_t last = first + seconds_per_day - 1;
  local_fields at_first, at_last;
  if (zone_.to_local(first, at_first) && zone_.to_local(last, at_last)) {
    const int64_t offset = seconds_of(at_first) - first;
    // In Rome 29 March 1998 starts at 3600 and ends at 7200, so its slot stays non-uniform.
    if (seconds_of(at_last) - last == offset) {
      slot.uniform = true;
      slot.offset = offset;
    }
  }
  return slot;
}

bool local_time_cache::convert(int64_t t, local_fields& out) {
  if (t < first_listed_second || t > last_listed_second) return false;
  const day_slot& slot = slot_for(floor_div(t, seconds_per_day));
  if (!slot.uniform) return zone_.to_local(t, out) && listed_year(out);

  // The local day can differ from the slot's UTC day: 888706800 + 3600 is the first second of 1
  // March 1998, while UTC is still in February.
  const int64_t local = t + slot.offset;
  const int64_t local_day = floor_div(local, seconds_per_day);
  const int64_t second_of_day = local - local_day * seconds_per_day;
  if (local_day != last_local_day_) {
    int64_t year;
    civil_from_days(local_day, year, last_month_, last_day_);
    last_year_ = static_cast<int>(year);
    last_local_day_ = local_day;
  }
  out.year = last_year_;
  out.month = last_month_;
  out.day = last_day_;
  out.hour = static_cast<int>(second_of_day / 3600);
  out.minute = static_cast<int>(second_of_day / 60 % 60);
  out.second = static_cast<int>(second_of_day % 60);
  // Still needed, as the bounds tested first are two days wider than the listed years.
  return listed_year(out);
}

}  // namespace zentravo
