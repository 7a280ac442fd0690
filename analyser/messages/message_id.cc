#include "messages/message_id.h"

#include "edge/ascii_case.h"
#include "edge/text_format.h"
#include "scan/bbs_weeks.h"

namespace morvek {

using edge::strprintf;

namespace {

constexpr std::size_t id_length = 12;

int two_digits(int64_t year) { return static_cast<int>(((year % 100) + 100) % 100); }

// "YYWww" of the week that begins on `sunday`.
std::string week_period(calendar_date sunday) {
  return strprintf("%02dW%02d", two_digits(sunday / 10000), sunday_week_number(sunday));
}

uint64_t fnv1a(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string message_period(calendar_date yesterday, bool weekly, int32_t forced_week,
                           calendar_date chosen_week) {
  if (!weekly)
    return strprintf("%02d%02d%02d", two_digits(yesterday / 10000),
                     static_cast<int>(yesterday / 100 % 100), static_cast<int>(yesterday % 100));
  // The week the scan read, when the BBS's week names gave it one.
  if (chosen_week != 0) return week_period(week_of(chosen_week).first);
  if (forced_week >= 1) {
    // A week still to come this year is last year's.
    int64_t year = yesterday / 10000;
    if (forced_week > sunday_week_number(yesterday)) --year;
    return strprintf("%02dW%02d", two_digits(year), static_cast<int>(forced_week));
  }
  // The Saturday that is yesterday or the last one before it, and the
  // Sunday that begins its week.
  const calendar_date saturday = add_days(yesterday, -((weekday_of(yesterday) + 1) % 7));
  return week_period(week_of(saturday).first);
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
