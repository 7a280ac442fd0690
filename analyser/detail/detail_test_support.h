// The tests of the week in depth: a log given as text, scanned by the real
// line handler into a run state, as a run scans it.
#pragma once

#include <string>
#include <string_view>

#include "console/test_console.h"
#include "scan/log_line.h"
#include "state.h"
#include "test_support.h"

namespace morvek {

// The settings of the sample BBS (examples/bbs/MORVEK.CFG).
inline void sample_settings(settings& config) {
  config.bbs_callsign = "QA1BBS";
  config.attempt_limit = 10;
  config.partial_user_log = true;
  config.line_prefix = ' ';
  config.port_names[1] = "Telnet-A";
  config.port_names[2] = "Telnet-B";
  config.port_names[3] = "Telnet-C";
  config.pg_names[0] = "ECHO";
  config.pg_names[1] = "CALLBOOK";
  config.excluded_calls[0] = "QA1SYS";
  config.box_style = 1;
  config.box_char = ' ';
}

// Scans `log` (lines ended by LF, a CR before it dropped) in weekly mode,
// or as yesterday's lines when `yesterday_mmdd` is given; yesterday's year
// is `yy`.
inline void scan_text_log(run_state& state, std::string_view log,
                          const std::string& yesterday_mmdd = "", const std::string& yy = "26") {
  state.options.weekly_mode = yesterday_mmdd.empty();
  state.options.yesterday_mmdd = yesterday_mmdd.empty() ? "1222" : yesterday_mmdd;
  state.options.yesterday_yy = yy;
  state.options.period_word = state.options.weekly_mode ? "settimanale" : "giornaliero";
  fixed_clock clock(1797984000);  // 23 December 2026
  test_console screen;
  table_events events(state);
  log_line_handler handler(state, screen, clock, events);
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    std::string_view line = log.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    handler.handle_log_line(line);
    if (end == std::string_view::npos) break;
    log.remove_prefix(end + 1);
  }
}

}  // namespace morvek
