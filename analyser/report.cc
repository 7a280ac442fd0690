#include "report.h"

namespace morvek {

void write_activity_report(run_state&) {}

}  // namespace morvek
