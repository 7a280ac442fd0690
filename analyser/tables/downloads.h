// Downloads per station and file, and per file over all stations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Remembers what record_download looks up over and over in a scan: the file
// of each download path seen lately, the station of each channel_table
// entry, and each station's download record of each file. Records never move
// or go away, so what it remembers holds for the whole run.
class download_cache {
 public:
  download_cache();

  // record_download through the cache: the same counts, in the same lists.
  void record_download(statistics_tables& tables, std::string_view path_text,
                       std::string_view entry);

 private:
  static constexpr std::size_t no_file = SIZE_MAX;  // a name too short to count

  struct path_slot {
    bool used = false;
    std::string path;
    std::string file_name;  // the key as this path spells it
    std::size_t file_position = no_file;
  };
  struct entry_slot {
    uint64_t text = 0;
    uint32_t size = 0;  // 0: a free slot
    uint32_t station = 0;
  };
  // A station's number by its folded callsign packed into a number (the
  // callsigns of channel entries have at most 6 characters); open
  // addressing, no allocation per station.
  struct station_slot {
    uint64_t call = 0;  // 0: a free slot
    uint32_t number = 0;
  };
  // 32 bits are enough for every count: a record of any of the three
  // lists takes more than 16 bytes, so four billion of them do not fit in
  // memory.
  struct record_slot {
    uint32_t station = 0;  // the station's number + 1; 0: a free slot
    uint32_t file_position = 0;
    uint32_t position = 0;  // in download_list
  };

  const path_slot& file_of(statistics_tables& tables, std::string_view path_text);
  bool station_of(std::string_view entry, std::size_t& station);
  std::size_t station_number(std::string_view callsign);
  uint32_t* find_record(std::size_t station, std::size_t file_position);
  void add_record(const record_slot& record);

  std::vector<path_slot> paths_;     // by a hash of the path text
  std::vector<entry_slot> entries_;  // by the entry's bytes
  std::vector<station_slot> stations_;
  std::size_t station_count_ = 0;  // in stations_
  std::size_t next_number_ = 0;    // of the next station, packed or long
  // Callsigns that do not pack (longer than 8 bytes, or holding a NUL: none
  // that the scan reads), by their folded text.
  std::unordered_map<std::string, std::size_t> long_stations_;
  // (station, file position) -> position in download_list, open addressing;
  // it knows the first record_count_ records of the list. download_index
  // is left behind, and brought in step by the plain record_download if it
  // is ever called.
  std::vector<record_slot> records_;
  std::size_t record_count_ = 0;
};

}  // namespace morvek
