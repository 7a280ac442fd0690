// The file download and PG program sections of the activity report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

namespace morvek {

// The records of a counted list in the order its section prints them, with
// the greatest count and its holder (ties stay with the name that sorts
// first).
struct counted_walk {
  std::vector<std::size_t> order;  // indexes into the list
  int32_t most = 0;
  std::string holder;
};

// The walks of file_list and of pg_list.
counted_walk file_walk(const statistics_tables& tables);
counted_walk pg_walk(const statistics_tables& tables);

// Every downloaded file, four to a row in name order, with the number of
// files and the most downloaded one. Nothing when no file was downloaded.
void write_download_stats(std::string& out, const statistics_tables& tables);

// Every PG program used, four to a row in name order, with the most used
// one. Nothing when no program was used.
void write_pg_stats(std::string& out, const statistics_tables& tables);

}  // namespace morvek
