// The activity report: heading, totals and all its sections.
#pragma once

#include "state.h"

namespace morvek {

// Writes the report to config.report_file, replacing any earlier one.
// Throws fatal_error when it cannot be written.
void write_activity_report(run_state& state);

}  // namespace morvek
