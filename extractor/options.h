// The command line: options, automatic mode, the period and its month window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "local_time.h"

namespace zentravo {

struct calendar_date {
  int16_t year = 0;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
};

// The run state that the command line sets and the listing reads.
struct run_state {
  calendar_date system_date;  // read once, before the arguments
  int16_t month = -1;         // 1-12; 13 the whole file; 0 and -1 no period
  int16_t year = 0;           // full year; no range test
  bool total_mode = false;    // /T: every record, whatever `month` holds
  int16_t columns = 2;        // entries per row, 1-9
  std::string output_name = "STATIS.LOG";
  int64_t window_start = 0;  // [window_start, window_end): the chosen month
  int64_t window_end = 0;
};

enum class arguments_outcome {
  list,       // go on to the listing
  usage,      // the usage text was printed: exit code 1
  wrong_day,  // automatic mode on another day: exit code 0
  help,       // --help or -h: its text alone, exit code 0
  version,    // --version: its text alone, exit code 0
};

// The banner that every run prints first.
std::string banner_text();

// The usage text: ten lines of 53 characters, then an empty line.
std::string usage_text();
// What --help and -h print: the usage text, the Unix ways and where the
// files are.
std::string help_text();

// What --version prints: the name, the version and the build date.
std::string version_text();

// Starts the run state from the system date and takes the arguments from
// left to right, each acting on what the ones before it left. Messages (the
// automatic-mode lines, the day check, the usage text) are appended to
// `console`; --help, -h and --version end the reading with their text alone
// in `console`. Ends with the period check: no month chosen gives the usage.
// A month after the current one, chosen with /M while no /Y and no /A is on
// the command line, is the one of the year before: on 2 January /M12 is
// last December, not one still to come.
arguments_outcome read_arguments(const std::vector<std::string>& arguments,
                                 const calendar_date& system_date, run_state& state,
                                 std::string& console);

// "Analisi totale log" or "Log per mm/yyyy, ..." with its line end.
std::string period_line(const run_state& state);

// Sets window_start and window_end: the local midnights that begin `month`
// of `year` and the month after it. A month the zone cannot convert gets an
// empty window.
void compute_month_window(const time_zone& zone, run_state& state);

}  // namespace zentravo
