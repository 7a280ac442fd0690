// Which two weekly log files the scan reads, and the passes over them.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "platform.h"
#include "scan/log_line.h"
#include "state.h"

namespace morvek {

// A file of the log directory that may be a weekly log.
struct log_candidate {
  std::string name;
  calendar_date date = 0;  // local date of its last modification
};

// Whether a name is one of the log names of log_names.h, ignoring case:
// MORVEK, MORVEK.nn, FBBLOG.nn or FBBLOGyy.nn.
bool is_log_name(const std::string& name);

// The regular files of `log_dir` with a log name, in ascending name order.
std::vector<log_candidate> list_log_candidates(const std::string& log_dir);

// second_log_name: the first of the newest files; first_log_name: the first
// of the files of the newest date before that, or the newest one when there
// is none. Only the date of a file counts, not its time of day.
void find_latest_logs(run_options& options, const std::vector<log_candidate>& candidates);

// The passes over the log files, each line to `handler`. Returns when the
// scan is complete; throws fatal_error when a file cannot be read or the
// files hold too few lines of the period.
void scan_logs(run_state& state, console& screen, log_line_handler& handler);

}  // namespace morvek
