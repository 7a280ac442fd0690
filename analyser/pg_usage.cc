#include "pg_usage.h"

namespace morvek {

void record_pg_use(statistics_tables&, const settings&, std::string_view) {}

int mark_written(statistics_tables&, std::string_view) { return 0; }

}  // namespace morvek
