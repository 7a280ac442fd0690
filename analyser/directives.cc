/*
 * Each of these steps returns at once and leaves the run state unchanged.
 */
#include "directives.h"

namespace morvek {

void write_user_logs(run_state&, console&) {}

void run_directives(run_state&, const clock_source&) {}

void write_single_call(run_state&) {}

}  // namespace morvek
