#include "messages/message_id.h"

#include "edge/ascii_case.h"
#include "edge/text_format.h"

namespace morvek {

using edge::strprintf;

namespace {

constexpr std::size_t id_length = 12;

// Days since 1 January 1970 of a date of the proleptic Gregorian calendar.
int64_t days_from_civil(int year, int month, int day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t year_of_era = y - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

calendar_day civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  calendar_day out;
  out.day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  out.month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  out.year = static_cast<int>(year_of_era + era * 400 + (out.month <= 2 ? 1 : 0));
  return out;
}

// 0 for Sunday to 6 for Saturday.
int weekday(int64_t days) { return static_cast<int>(((days % 7) + 7 + 4) % 7); }

// The week of the year as "%U" counts it: weeks from Sunday, the year's first
// Sunday beginning week 1, the days before it week 0.
int sunday_week(const calendar_day& date) {
  const int64_t days = days_from_civil(date.year, date.month, date.day);
  const int64_t day_of_year = days - days_from_civil(date.year, 1, 1);
  return static_cast<int>((day_of_year + 7 - weekday(days)) / 7);
}

int two_digits(int year) { return ((year % 100) + 100) % 100; }

uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string message_period(const calendar_day& yesterday, bool weekly, int32_t forced_week) {
  if (!weekly)
    return strprintf("%02d%02d%02d", two_digits(yesterday.year), yesterday.month, yesterday.day);
  if (forced_week >= 1) {
    // A week still to come this year is last year's.
    int year = yesterday.year;
    if (forced_week > sunday_week(yesterday)) --year;
    return strprintf("%02dW%02d", two_digits(year), static_cast<int>(forced_week));
  }
  // The Saturday that is yesterday or the last one before it, and the
  // Sunday that begins its week.
  const int64_t days = days_from_civil(yesterday.year, yesterday.month, yesterday.day);
  const int64_t saturday = days - (weekday(days) + 1) % 7;
  const calendar_day sunday = civil_from_days(saturday - 6);
  return strprintf("%02dW%02d", two_digits(sunday.year), sunday_week(sunday));
}

std::string message_id(std::string_view period, std::string_view bbs_callsign,
                       std::string_view directive_word, std::string_view callsign,
                       int show_flag, std::string_view title) {
  const std::string_view call = callsign.substr(0, callsign.find_last_not_of(' ') + 1);
  std::string fields;
  fields.append(bbs_callsign).append("\n");
  fields.append(period).append("\n");
  fields.append(edge::ascii_upper(directive_word)).append("\n");
  fields.append(edge::ascii_upper(call)).append("\n");
  fields.append(std::to_string(show_flag)).append("\n");
  fields.append(title);

  std::string id(period.substr(0, id_length));
  const std::size_t digits = id_length - id.size();
  uint64_t rest = fnv1a(fields);
  // The hash modulo 36 to the power of `digits`: the last `digits` base 36
  // digits of it.
  std::string tail(digits, '0');
  for (std::size_t i = digits; i > 0; --i) {
    tail[i - 1] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[rest % 36];
    rest /= 36;
  }
  return id + tail;
}

}  // namespace morvek
