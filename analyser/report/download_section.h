// The file download and PG program sections of the activity report.
#pragma once

#include <string>

#include "state.h"

namespace morvek {

// Every downloaded file, four to a row in name order, with the number of
// files and the most downloaded one. Nothing when no file was downloaded.
void write_download_stats(std::string& out, const statistics_tables& tables);

// Every PG program used, four to a row in name order, with the most used
// one. Nothing when no program was used.
void write_pg_stats(std::string& out, const statistics_tables& tables);

}  // namespace morvek
