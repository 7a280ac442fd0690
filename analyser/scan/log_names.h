// The names under which the BBS writes its weekly logs, the files that hold
// a week, and the files of a week asked for with /F.
//
// Three shapes, all found whatever their letter case: MORVEK.nn, the DOS
// releases' FBBLOG.nn and FBB 7's fbblogYY.nn (the year's last two digits,
// then the week, as scan/bbs_weeks.h says). Only the last tells the days
// its lines are of.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "scan/bbs_weeks.h"
#include "scan/log_files.h"
#include "state.h"

namespace morvek {

enum class log_name_shape {
  morvek,       // MORVEK, or MORVEK and a dot and at most two characters
  fbblog,       // FBBLOG and a dot and at most two characters
  fbblog_year,  // FBBLOG, two digits, a dot and at most two characters
};

struct log_name {
  log_name_shape shape = log_name_shape::morvek;
  std::string year;       // the two digits of the fbblogYY shape, else empty
  std::string extension;  // what follows the dot
};

// The shape of a log name, or nothing for any other name.
std::optional<log_name> parse_log_name(std::string_view name);

// The weekly log that an fbblogYY.WW name stands for, of the year ending
// in YY nearest `reference` (the file's date, or a day it should hold);
// nothing for another shape, and for a number the BBS never writes (00, 53
// and above, a single digit).
std::optional<bbs_week_file> week_file_named(std::string_view name, calendar_date reference);

// The candidate of a name: the one spelled exactly so, else the first in
// name order whatever its case; null when there is none.
const log_candidate* find_candidate(const std::vector<log_candidate>& candidates,
                                    std::string_view name);

// The files that hold the days of `week`, in date order, as the candidates
// spell them; those that are not there are left out.
std::vector<std::string> find_week_logs(const day_range& week,
                                        const std::vector<log_candidate>& candidates);

// The scan is to read `week` from the files that hold it: week_first,
// week_last and week_log_names, and first_log_name and second_log_name
// become the first and the last of those files. False, and nothing changed,
// when none of them is there.
bool choose_week(run_options& options, const day_range& week,
                 const std::vector<log_candidate>& candidates);

// /F with a week of 1 or more: the first file is MORVEK.nn when it exists,
// else FBBLOG.nn, else the newest-dated FBBLOGyy.nn of any year (ties to the
// smallest name); the second is the next week's file of the same shape (and
// year). When no file of the week exists the names stay those that the
// command line set, MORVEK.nn and MORVEK.nn+1. `candidates` are those of
// list_log_candidates.
//
// An FBBLOGyy.nn file names a Sunday-to-Saturday week: the one it was last
// written in (week_last_written). In weekly mode the scan reads that week
// from the files that hold it (choose_week); else the first file is the
// first of those, and the second the next of them, or the file of the day
// after the week.
void find_forced_week_logs(run_options& options, const std::string& log_dir,
                           const std::vector<log_candidate>& candidates);

}  // namespace morvek
