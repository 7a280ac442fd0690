// The activity report: heading, totals and all its sections.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "state.h"

namespace morvek {

// The connections of every port, the keyboard's included.
int64_t total_connections(const activity_totals& totals);

// Writes the report to config.report_file, replacing any earlier one.
// Throws fatal_error when it cannot be written.
void write_activity_report(run_state& state);

// The whole text of the report. Marks the heading of the attempts list as
// written when it is.
std::string activity_report_text(run_state& state);

// The same text appended to `out`, which `drain`, when given, is handed
// whenever a few hundred kilobytes of it have gathered, to take them away
// (and empty it): the report of a port of hundreds of thousands of stations
// is then never held whole.
void write_report_text(run_state& state, std::string& out,
                       const std::function<void(std::string&)>& drain = {});

// Hands the memory of the working tables freed so far back to the system,
// where the C library keeps it for later allocations otherwise: the tables
// of the scan and of a port of half a million stations are tens of
// megabytes that the page and the messages made afterwards need not find
// still taken. Only for tables of many records (large_tables): for a few
// thousand stations there is little to give back, and the walk of the
// heap took a week of a million lines as long as its report's copy.
void release_free_memory(const statistics_tables& tables);
bool large_tables(const statistics_tables& tables);

}  // namespace morvek
