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

// The log files of the run. Without /F (or with /F 0) find_latest_logs
// chooses by date; then, in weekly mode, the scan is to read the
// Sunday-to-Saturday week before the one of today from the files that the
// BBS's week names give it (choose_week), or, when none of them is there,
// the week that the previous file was last written in, when that file has
// one of those names. In daily mode, when both files have those names and
// neither is yesterday's, yesterday's takes the place of the newest. With
// /F: find_forced_week_logs.
void choose_log_files(run_options& options, const std::string& log_dir,
                      const std::vector<log_candidate>& candidates);

// The passes over the log files, each line to `handler`. Returns when the
// scan is complete; throws fatal_error when a file cannot be read or the
// files hold too few lines of the period.
//
// A week chosen by its files (week_log_names) is read from those files,
// each once, in their order, and only the lines of its days count. Else
// the passes read first_log_name and then second_log_name; in daily mode a
// file of the fbblogYY.WW names counts only the lines of yesterday's full
// date, so one of another year counts none.
void scan_logs(run_state& state, console& screen, log_line_handler& handler);

}  // namespace morvek
