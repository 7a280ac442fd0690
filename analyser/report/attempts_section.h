// The list of stations over the download-attempt limit, at the end of the
// activity report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The same, with the positions in download_list of the station's records
// (in list order) found beforehand.
void write_attempts(std::string& out, const settings& config, const statistics_tables& tables,
                    output_state& output, std::string_view callsign,
                    const std::vector<std::size_t>& downloads);

// For each of `callsigns`, the positions in download_list of its records
// (callsigns compared ignoring case), in list order: what write_attempts
// would walk the list for, found for all of them in one walk.
std::vector<std::vector<std::size_t>> downloads_of_calls(
    const statistics_tables& tables, const std::vector<std::string_view>& callsigns);

}  // namespace morvek
