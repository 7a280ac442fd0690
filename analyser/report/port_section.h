// The report section of one radio port, and the speed estimate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace morvek {

// Theoretical bits per second of `bytes` moved in `minutes`: bytes per
// minute divided by 8, at least 1, and 0 once it passes 9999.
int32_t bps_estimate(int64_t bytes, int64_t minutes);

// Whether `callsign` is one of the excluded calls of the configuration
// (compared without regard to case; an empty entry matches nothing).
bool is_excluded_call(const settings& config, std::string_view callsign);

// Appends the section of `port` (1 to 9): the boxed station list three to a
// row in callsign order, the port summary and the forward statistics of its
// stations. A port with no connections gets nothing at all.
void write_port_section(std::string& out, const settings& config,
                        const statistics_tables& tables, int port,
                        int32_t connections);

// The same, with the positions in user_list of the port's records (in list
// order) found beforehand, so that the nine sections walk the table once.
void write_port_section(std::string& out, const settings& config, const statistics_tables& tables,
                        int port, int32_t connections,
                        const std::vector<std::size_t>& records_of_port);

}  // namespace morvek
