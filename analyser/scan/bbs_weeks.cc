/*
 * Converts dates packed as year * 10000 + month * 100 + day to day counts and back, and works out
 * from them which weekly log holds which days. Packed dates sort in calendar order, so ranges
 * compare them directly, but adding or subtracting days must go through day_number_of and
 * date_of_day. week_file_of holds the naming rule; one parts_of applies it day by day, the other
 * inverts it for a file, and week_last_written picks among the parts of the latter. No function
 * keeps state between calls.
 */
#include "scan/bbs_weeks.h"

#include "edge/text_format.h"

namespace morvek {

namespace {

int64_t year_of(calendar_date date) { return date / 10000; }

bool is_leap_year(int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t days_in_month(int64_t year, int64_t month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month indexes the table unchecked, so it must be 1 to 12; is_valid_date tests it before
  // calling here.
  return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

calendar_date make_date(int64_t year, int64_t month, int64_t day) {
  return year * 10000 + month * 100 + day;
}

// The year's first Sunday.
calendar_date first_sunday(int64_t year) {
  calendar_date first_of_january = make_date(year, 1, 1);
  // The outer % 7 keeps 1 January itself when it is a Sunday. In 2027 it is a Friday (5), so 2
  // days are added: 3 January.
  return add_days(first_of_january, (7 - weekday_of(first_of_january)) % 7);
}

}  // namespace

bool is_valid_date(int64_t year, int64_t month, int64_t day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= days_in_month(year, month);
}

bool is_valid_date(calendar_date date) {
  return date > 0 && is_valid_date(date / 10000, date / 100 % 100, date % 100);
}

// The days of the proleptic Gregorian calendar counted in eras of 400 years
// (146097 days), each era's years beginning on 1 March, so that the leap day
// comes last.
day_number day_number_of(calendar_date date) {
  int64_t year = year_of(date);
  const int64_t month = date / 100 % 100;
  const int64_t day = date % 100;
  // January and February count as the end of the year before.
  if (month <= 2) --year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  // Days before the month, counted from March: 0 for March, (153 + 2) / 5 = 31 for April, 61 for
  // May.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

calendar_date date_of_day(day_number day) {
  day += 719468;
  const int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const int64_t day_of_era = day - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on an era's final day:
  // 146096 would otherwise give year 400, not 399.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int64_t day_of_month = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  // Shifted months 0 to 9 are March to December; 10 and 11 are January and February, which belong
  // to the next calendar year.
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return make_date(year, month, day_of_month);
}

calendar_date add_days(calendar_date date, int64_t count) {
  return date_of_day(day_number_of(date) + count);
}

int weekday_of(calendar_date date) {
  // 1 January 1970 was a Thursday.
  return static_cast<int>(((day_number_of(date) + 4) % 7 + 7) % 7);
}

day_range week_of(calendar_date date) {
  calendar_date sunday = add_days(date, -weekday_of(date));
  return {sunday, add_days(sunday, 6)};
}

int sunday_week_number(calendar_date date) {
  const int64_t day_of_year = day_number_of(date) - day_number_of(make_date(year_of(date), 1, 1));
  // For 3 January 2027, a Sunday, (2 + 7 - 0) / 7 = 1; for the Saturday before, (1 + 7 - 6) / 7 =
  // 0.
  return static_cast<int>((day_of_year + 7 - weekday_of(date)) / 7);
}

std::optional<day_range> numbered_week(int64_t year, int number) {
  if (number < 1 || number > 53) return std::nullopt;
  calendar_date sunday = add_days(first_sunday(year), 7 * (number - 1));
  // Only number 53 can fail here: the first Sunday is 7 January at the latest, so the 52nd still
  // falls in December.
  if (year_of(sunday) != year) return std::nullopt;
  return day_range{sunday, add_days(sunday, 6)};
}

std::string bbs_week_file::name() const {
  return edge::strprintf("fbblog%02d.%02d", static_cast<int>(year % 100), week);
}

bbs_week_file week_file_of(calendar_date date) {
  // The number comes from the Sunday but the year from the date itself. A Sunday's own number is
  // never 0.
  const int number = sunday_week_number(week_of(date).first);
  return {year_of(date), number == 53 ? 1 : number};
}

std::vector<week_part> parts_of(const day_range& days) {
  std::vector<week_part> parts;
  for (calendar_date date = days.first; date <= days.last; date = add_days(date, 1)) {
    const bbs_week_file file = week_file_of(date);
    const day_range week = week_of(date);
    // Both must match: 6 and 7 January 2029 share a file but not a week.
    if (!parts.empty() && parts.back().file == file && parts.back().week == week)
      parts.back().days.last = date;
    else
      parts.push_back({file, week, {date, date}});
  }
  return parts;
}

std::vector<week_part> parts_of(const bbs_week_file& file) {
  std::vector<week_part> parts;
  if (file.week < 1 || file.week > 52) return parts;
  const calendar_date first_day = make_date(file.year, 1, 1);
  const calendar_date last_day = make_date(file.year, 12, 31);
  // The weeks whose Sunday takes the file's number: last year's last week,
  // whose days of January come under this year's name; this year's week of
  // that number; and for number 1 a week 53.
  std::vector<day_range> weeks;
  const day_range january = week_of(first_day);
  // When 1 January is a Sunday, this week is the year's own week 1 and would be listed twice.
  if (january.first != first_day) weeks.push_back(january);
  // Safe to dereference because the week was checked to be 1 to 52.
  weeks.push_back(*numbered_week(file.year, file.week));
  if (file.week == 1) {
    if (std::optional<day_range> week_53 = numbered_week(file.year, 53)) weeks.push_back(*week_53);
  }
  for (const day_range& week : weeks) {
    const int number = sunday_week_number(week.first);
    // Drops the January week unless its Sunday carries the file's number.
    if ((number == 53 ? 1 : number) != file.week) continue;
    parts.push_back({file, week,
                     {week.first < first_day ? first_day : week.first,
                      week.last > last_day ? last_day : week.last}});
  }
  return parts;
}

int64_t full_year_of(int two_digits, calendar_date reference) {
  const int64_t year = year_of(reference);
  int64_t found = year - ((year - two_digits) % 100 + 100) % 100;  // at most `year`
  // With a reference in 2026, 75 first gives 1975, 51 years back, and so becomes 2075; 76 is
  // exactly 50 back and stays 1976.
  if (year - found > 50) found += 100;
  return found;
}

std::optional<calendar_date> line_date(int64_t year, int64_t month, int64_t day) {
  if (!is_valid_date(year, month, day)) return std::nullopt;
  return make_date(year, month, day);
}

std::optional<day_range> week_last_written(const bbs_week_file& file, calendar_date file_date) {
  const std::vector<week_part> parts = parts_of(file);
  // A date of 2 January 2027 on fbblog27.52 gives the week from 27 December 2026; a date in March
  // matches no part and gives the one from 26 December 2027.
  for (const week_part& part : parts)
    if (part.days.contains(file_date)) return part.week;
  if (parts.empty()) return std::nullopt;
  return numbered_week(file.year, file.week);
}

}  // namespace morvek
