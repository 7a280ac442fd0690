// The names under which the BBS writes its weekly logs, and the files of a
// week asked for with /F.
//
// Three shapes, all found whatever their letter case: MORVEK.nn, the DOS
// releases' FBBLOG.nn and FBB 7's fbblogYY.nn (the year's last two digits,
// then the week).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// /F with a week of 1 or more: the first file is MORVEK.nn when it exists,
// else FBBLOG.nn, else the newest-dated FBBLOGyy.nn of any year (ties to the
// smallest name); the second is the next week's file of the same shape (and
// year). When no file of the week exists the names stay those that the
// command line set, MORVEK.nn and MORVEK.nn+1. `candidates` are those of
// list_log_candidates.
void find_forced_week_logs(run_options& options, const std::string& log_dir,
                           const std::vector<log_candidate>& candidates);

}  // namespace morvek
