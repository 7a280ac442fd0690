// Downloads per station and file, and per file over all stations.
#pragma once

#include <string>
#include <string_view>

#include "state.h"

namespace morvek {

struct dos_file_name {
  std::string name;       // at most 8 characters
  std::string extension;  // empty, or the dot and at most 3 more characters
};

// The last element of a DOS or Unix path, split into name and extension.
dos_file_name split_dos_path(std::string_view path_text);

// Counts one download of the file in `path_text` (the rest of the log line)
// by the station of the channel_table `entry`.
void record_download(statistics_tables& tables, std::string_view path_text,
                     std::string_view entry);

}  // namespace morvek
