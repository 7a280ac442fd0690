// The extractor's command line, its period and the month window.
//
// Input: four bytes of system date (year, month, day), then the arguments
// separated by NUL bytes. The outcome, the messages and the run state must
// be the ones the option table gives, read here on its own with sscanf for
// the option values ("%d" kept in 16 bits, "%s" for the /F name); --help, -h
// and --version end the reading with their text alone; a month after the
// current one from /M, with no /Y and no /A anywhere, is last year's. A run that
// goes on lists a month from 1 to 12 or the whole file, with 1 to 9 columns
// and a file name; its window starts at local midnight of the first of the
// month and ends at the next first of a month.
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "local_time.h"
#include "options.h"

namespace {

using namespace zentravo;

// "%d" of the text as a 16-bit int keeps it: sscanf finds the token, its
// value is taken modulo 2^16.
bool reference_number(const std::string& text, int16_t& value) {
  int start = 0, end = 0, ignored = 0;
  if (std::sscanf(text.c_str(), " %n%d%n", &start, &ignored, &end) != 1) return false;
  uint16_t v = 0;
  bool negative = false;
  for (int i = start; i < end; ++i) {
    if (text[i] == '-') negative = true;
    if (text[i] >= '0' && text[i] <= '9') v = static_cast<uint16_t>(v * 10u + (text[i] - '0'));
  }
  value = static_cast<int16_t>(negative ? static_cast<uint16_t>(0u - v) : v);
  return true;
}

// "/X" or "-X", the letter in either case.
bool is_option(const std::string& arg, char letter) {
  return arg.size() >= 2 && (arg[0] == '/' || arg[0] == '-') &&
         (arg[1] == letter || arg[1] == letter + 32);
}

struct reference_outcome {
  arguments_outcome outcome = arguments_outcome::list;
  std::string console;
  run_state state;
};

reference_outcome read_reference(const std::vector<std::string>& args, const calendar_date& today) {
  reference_outcome r;
  run_state& s = r.state;
  s.system_date = today;
  s.year = today.year;
  auto usage = [&r]() {
    r.console += usage_text();
    r.outcome = arguments_outcome::usage;
    return r;
  };
  bool year_given = false, automatic = false;
  for (const std::string& arg : args) {
    const std::string value = arg.size() >= 2 ? arg.substr(2) : "";
    int16_t x = 0;
    if (arg == "--help" || arg == "-h") {
      r.console = help_text();
      r.outcome = arguments_outcome::help;
      return r;
    }
    if (arg == "--version") {
      r.console = version_text();
      r.outcome = arguments_outcome::version;
      return r;
    }
    if (is_option(arg, 'A')) {
      automatic = true;
      r.console += "Modo automatico attivato.\n";
      if (reference_number(value, x) && x != today.day) {
        r.console += "Non trovo il giorno del mese, execuzione annullata.\n";
        r.outcome = arguments_outcome::wrong_day;
        return r;
      }
      if (today.month == 1) {
        s.year = static_cast<int16_t>(s.year - 1);
        s.month = 12;
      } else {
        s.month = static_cast<int16_t>(today.month - 1);
      }
    } else if (is_option(arg, 'M')) {
      if (!reference_number(value, x) || x < 0 || x > 12) return usage();
      s.month = x;
    } else if (is_option(arg, 'Y')) {
      if (!reference_number(value, x)) return usage();
      s.year = x;
      year_given = true;
    } else if (arg.size() == 2 && is_option(arg, 'T')) {
      s.total_mode = true;
      s.month = 13;
    } else if (is_option(arg, 'C')) {
      if (reference_number(value, x)) s.columns = x;
      if (s.columns < 1 || s.columns > 9) return usage();
    } else if (is_option(arg, 'F')) {
      std::vector<char> name(value.size() + 1);
      if (std::sscanf(value.c_str(), "%s", name.data()) != 1) return usage();
      s.output_name = name.data();
    }
  }
  if (s.month < 1) return usage();
  if (!year_given && !automatic && s.month <= 12 && s.month > today.month)
    s.year = static_cast<int16_t>(s.year - 1);
  return r;
}

const time_zone& rome() {
  static const system_time_zone* zone = [] {
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    return new system_time_zone();
  }();
  return *zone;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  calendar_date today;
  today.year = static_cast<int16_t>(data[0] << 8 | data[1]);
  today.month = 1 + data[2] % 12;
  today.day = 1 + data[3] % 31;
  const std::string text(reinterpret_cast<const char*>(data) + 4, size - 4);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= text.size() && args.size() < 32;) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (text.empty()) args.clear();

  run_state got;
  std::string console;
  const arguments_outcome outcome = read_arguments(args, today, got, console);
  const reference_outcome want = read_reference(args, today);
  FUZZ_CHECK(outcome == want.outcome, "outcome %d, expected %d", static_cast<int>(outcome),
             static_cast<int>(want.outcome));
  FUZZ_CHECK(console == want.console, "messages '%s', expected '%s'",
             fuzzing::visible(console).c_str(), fuzzing::visible(want.console).c_str());
  if (outcome != arguments_outcome::list) return 0;
  const run_state& w = want.state;
  FUZZ_CHECK(got.month == w.month && got.year == w.year && got.total_mode == w.total_mode &&
                 got.columns == w.columns && got.output_name == w.output_name,
             "state differs: month %d year %d columns %d name '%s'", got.month, got.year,
             got.columns, fuzzing::visible(got.output_name).c_str());
  FUZZ_CHECK(got.month >= 1 && got.month <= 13 && got.columns >= 1 && got.columns <= 9 &&
                 !got.output_name.empty(),
             "a run with month %d, %d columns", got.month, got.columns);

  const std::string period = period_line(got);
  char expected[128];
  if (got.month > 12)
    std::snprintf(expected, sizeof expected, "Analisi totale log\n");
  else
    std::snprintf(expected, sizeof expected, "Log per %02d/%04d, Cerco le connesioni....\n",
                  got.month, got.year);
  FUZZ_CHECK(period == expected, "period line '%s'", fuzzing::visible(period).c_str());

  compute_month_window(rome(), got);
  if (got.month > 12) return 0;
  // A month the zone cannot convert lists nothing.
  if (got.window_start == INT64_MIN && got.window_end == INT64_MIN) return 0;
  FUZZ_CHECK(got.window_start <= got.window_end, "window %lld to %lld",
             static_cast<long long>(got.window_start), static_cast<long long>(got.window_end));
  local_fields start, end;
  FUZZ_CHECK(rome().to_local(got.window_start, start) && rome().to_local(got.window_end, end),
             "window bounds the zone cannot convert");
  const int next_month = got.month == 12 ? 1 : got.month + 1;
  const int next_year = got.month == 12 ? got.year + 1 : got.year;
  FUZZ_CHECK(start.year == got.year && start.month == got.month && start.day == 1 &&
                 start.hour <= 1 && start.minute == 0,
             "window starts %d-%d-%d %d:%d for %d/%d", start.year, start.month, start.day,
             start.hour, start.minute, got.month, got.year);
  FUZZ_CHECK(end.year == next_year && end.month == next_month && end.day == 1 && end.hour <= 1,
             "window ends %d-%d-%d %d:%d", end.year, end.month, end.day, end.hour, end.minute);
  return 0;
}
