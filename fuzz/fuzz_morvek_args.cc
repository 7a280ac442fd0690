// The analyser's command line.
//
// Input: the arguments, separated by NUL bytes (an argument cannot hold
// one). The outcome must be the one the option table gives, read here on
// its own: two-character arguments are options by their second letter,
// anything else is refused with the usage text; /F takes "%2d" of the next
// argument and names weeks nn and nn + 1; /U takes " %6[0-9A-Za-z]" of the
// next one in upper case; /C ends the reading, and so do --help and
// --version; "-" and only the letters N, T and C (more than two characters)
// stand for those options one by one. Nothing but the usage text ever ends
// it otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "errors.h"
#include "fuzz_check.h"
#include "state.h"

namespace {

using namespace morvek;

struct reference_outcome {
  run_options options;
  bool usage = false;
  bool build_date = false;
  command_outcome early = command_outcome::run;  // help or version
};

bool only_ntc(const std::string& arg) {
  if (arg.size() < 3 || arg[0] != '-') return false;
  for (std::size_t i = 1; i < arg.size(); ++i)
    if (std::string("nNtTcC").find(arg[i]) == std::string::npos) return false;
  return true;
}

reference_outcome read_reference(const std::vector<std::string>& args) {
  reference_outcome r;
  run_options& o = r.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help") return r.early = command_outcome::help, r;
    if (args[i] == "--version") return r.early = command_outcome::version, r;
    if (only_ntc(args[i])) {
      for (std::size_t j = 1; j < args[i].size(); ++j) {
        if (args[i][j] == 'n' || args[i][j] == 'N') o.hide_progress = true;
        if (args[i][j] == 't' || args[i][j] == 'T') o.weekly_mode = true;
        if (args[i][j] == 'c' || args[i][j] == 'C') return r.build_date = true, r;
      }
      continue;
    }
    if (args[i].size() != 2) return r.usage = true, r;
    char letter = args[i][1];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter == 'N') {
      o.hide_progress = true;
    } else if (letter == 'C') {
      r.build_date = true;
      return r;
    } else if (letter == 'T') {
      o.weekly_mode = true;
    } else if (letter == 'F') {
      int week = 0;
      if (i + 1 == args.size() || std::sscanf(args[++i].c_str(), "%2d", &week) != 1)
        return r.usage = true, r;
      char name[32];
      o.forced_week = week;
      std::snprintf(name, sizeof name, "MORVEK.%02d", week);
      o.first_log_name = name;
      std::snprintf(name, sizeof name, "MORVEK.%02d", week + 1);
      o.second_log_name = name;
    } else if (letter == 'U') {
      o.single_call_mode = true;
      char call[8];
      if (i + 1 < args.size() && std::sscanf(args[++i].c_str(), " %6[0-9A-Za-z]", call) == 1) {
        o.single_call = call;
        for (char& c : o.single_call)
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      }
    } else {
      return r.usage = true, r;
    }
  }
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= text.size() && args.size() < 32;) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    args.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (size == 0) args.clear();

  run_options got;
  bool usage = false, build_date = false;
  command_outcome outcome = command_outcome::run;
  try {
    outcome = parse_command_line(args, got);
    build_date = outcome == command_outcome::build_date;
  } catch (const fatal_error& failure) {
    FUZZ_CHECK(failure.what() == usage_text(), "ended with '%s'",
               fuzzing::visible(failure.what()).c_str());
    usage = true;
  }
  const reference_outcome want = read_reference(args);
  FUZZ_CHECK(usage == want.usage && build_date == want.build_date, "usage %d /C %d, expected %d %d",
             usage, build_date, want.usage, want.build_date);
  const command_outcome early =
      outcome == command_outcome::help || outcome == command_outcome::version ? outcome
                                                                              : command_outcome::run;
  FUZZ_CHECK(early == want.early, "outcome %d, expected %d", static_cast<int>(early),
             static_cast<int>(want.early));
  const run_options& w = want.options;
  FUZZ_CHECK(got.forced_week == w.forced_week && got.weekly_mode == w.weekly_mode &&
                 got.hide_progress == w.hide_progress &&
                 got.single_call_mode == w.single_call_mode && got.single_call == w.single_call &&
                 got.first_log_name == w.first_log_name && got.second_log_name == w.second_log_name,
             "options differ: week %d '%s' '%s' call '%s'", got.forced_week,
             got.first_log_name.c_str(), got.second_log_name.c_str(), got.single_call.c_str());
  FUZZ_CHECK(got.single_call.size() <= 6, "single_call of %zu characters", got.single_call.size());
  FUZZ_CHECK(got.forced_week >= -9 && got.forced_week <= 99, "week %d", got.forced_week);
  return 0;
}
