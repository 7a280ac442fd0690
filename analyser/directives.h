// After the report: the per-user logs, the directive lines of the
// configuration, and the single-station output of /U.
#pragma once

#include "clock.h"
#include "console.h"
#include "state.h"

namespace morvek {

// The logs of the stations over the limits of the configuration, one per
// station. Afterwards the settings are in FILE mode with blank box
// characters, as every later writer of the run expects.
void write_user_logs(run_state& state, console& screen);

// The directive lines after the nine settings lines of the configuration:
// COMPLETO, PARZIALE and VERIFICA. Throws fatal_error on a bad line or a
// file that cannot be written; what earlier lines wrote stays.
void run_directives(run_state& state, const clock_source& clock);

// /U: the statistics of options.single_call into a file of that name.
void write_single_call(run_state& state);

}  // namespace morvek
