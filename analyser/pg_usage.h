// Uses of the configured PG programs, and the set of stations that already
// have their per-user log.
#pragma once

#include <string_view>

#include "state.h"

namespace morvek {

// Counts a use of the program named after the first backslash of
// `path_text`, when it is one of the configured programs.
void record_pg_use(statistics_tables& tables, const settings& config,
                   std::string_view path_text);

// 1 when `callsign` was not yet in written_calls and has been added; 0 when
// it was there already.
int mark_written(statistics_tables& tables, std::string_view callsign);

}  // namespace morvek
