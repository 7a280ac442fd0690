// The list of stations over the download-attempt limit, at the end of the
// activity report.
#pragma once

#include <string>
#include <string_view>

#include "state.h"

namespace morvek {

// Appends the files downloaded by `callsign` (one slot of over_limit_calls:
// blank-padded, or empty) in the order of download_list, four to a row, with
// its totals. The heading of the list comes once per run, before the first
// station that has a download. Nothing for an empty slot, an excluded call or
// a station without downloads.
void write_attempts(std::string& out, const settings& config,
                    const statistics_tables& tables, output_state& output,
                    std::string_view callsign);

}  // namespace morvek
