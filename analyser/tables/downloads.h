// Downloads per station and file, and per file over all stations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The bytes of `text` from `from` on, at most 8, as a memcpy of them into
// a word of zeros gives them: a download path's hash takes its last bytes
// so, and the cache a channel entry's. A text of 8 bytes or more has them read in its last 8 and
// shifted down, where the copy of a few bytes was a call, and a read of the
// word that waited for the bytes' stores (DownloadCache.TailWordsAsCopied
// holds both to memcpy).
inline uint64_t tail_word(std::string_view text, std::size_t from) {
  const std::size_t left = text.size() - from;
  uint64_t word = 0;
  const uint16_t one = 1;
  unsigned char low;
  std::memcpy(&low, &one, 1);
  if (low == 1 && text.size() >= sizeof word && left > 0) {
    std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
    return word >> (8 * (sizeof word - left));
  }
  if (left != 0) std::memcpy(&word, text.data() + from, left);
  return word;
}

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
  // The same for a download on `channel`, whose entry `entry` is: the
  // station that the channel's last download was counted for is looked at
  // first, in a small array.
  void record_download(statistics_tables& tables, std::string_view path_text,
                       std::string_view entry, int32_t channel);

  // A reader that holds many downloads asks, some downloads ahead, for
  // what counting one will read, so that the waits for memory of several
  // downloads overlap (each one waited for its path's slot, its station's
  // header and then the slot of its file there, one after the other). No
  // step changes anything, and each reads only what is in memory when it
  // is called: the first asks for the path's slot and the entry's; the
  // second, some downloads later, reads them and asks for the station's
  // header; the third its slot of the file; the fourth the record it
  // counts. The tables may change in between (a new file, station or
  // record, a table grown): then a step asks for the wrong line, or for
  // nothing.
  struct look_ahead {
    std::string_view path;
    uint32_t path_slot = UINT32_MAX;   // in paths_; UINT32_MAX: none
    uint32_t entry_slot = UINT32_MAX;  // in entries_
    uint64_t entry_text = 0;
    uint32_t entry_size = 0;
    int32_t channel = -1;
    uint32_t station = UINT32_MAX;  // found by the second step
    uint32_t file = UINT32_MAX;     // the file position + 1, likewise
  };
  look_ahead ask_for_path(std::string_view path_text, std::string_view entry,
                          int32_t channel) const;
  void ask_for_station(look_ahead& ahead) const;
  void ask_for_file(const look_ahead& ahead) const;
  void ask_for_count(const statistics_tables& tables, const look_ahead& ahead) const;

 private:
  static constexpr uint32_t no_file = UINT32_MAX;  // a name too short to count
  static constexpr std::size_t key_width = 12;     // "%-12s" of name and extension
  static constexpr std::size_t kept_path = 104;    // the longest path a slot keeps

  // A path seen lately and its file, in two cache lines: the path is
  // compared where it is kept (a slot with a std::string of the path had
  // a second place in memory to reach for every download). A longer path
  // is looked up every time. DownloadCache.SameListsAsThePlainLookups holds
  // the cache to the plain lookups.
  struct alignas(64) path_slot {
    uint32_t size = 0;  // of the path; 0: a free slot
    uint32_t file_position = no_file;
    char file_name[key_width] = {};  // the key as this path spells it
    char path[kept_path] = {};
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
  void count_file(statistics_tables& tables, std::string_view path_text, path_slot& slot);
  bool station_of(std::string_view entry, int32_t channel, std::size_t& station);
  std::size_t station_number(std::string_view callsign);
  uint32_t* find_record(std::size_t station, std::size_t file_position);
  void add_record(const record_slot& record);

  std::vector<path_slot> paths_;     // by a hash of the path text
  path_slot long_path_;              // the file of the last path too long to keep
  std::vector<entry_slot> entries_;  // by the entry's bytes
  std::array<entry_slot, channel_count> channels_{};  // by channel, its last entry
  std::vector<station_slot> stations_;
  std::size_t station_count_ = 0;  // in stations_
  std::size_t next_number_ = 0;    // of the next station, packed or long
  // Callsigns that do not pack (longer than 8 bytes, or holding a NUL: none
  // that the scan reads), by their folded text.
  std::unordered_map<std::string, std::size_t> long_stations_;
  // (station, file position) -> position in download_list: for each
  // station number a table of its own, by file position, open addressing;
  // together they know the first record_count_ records of the list.
  // download_index is left behind, and brought in step by the plain
  // record_download if it is ever called.
  //
  // A station's table holds only its own files, so that it grows within a
  // few cache lines (where one table of every pair was rehashed whole as it
  // grew, and spread over many more pages).
  struct file_slot {
    uint32_t file = 0;  // the file position + 1; 0: a free slot
    uint32_t position = 0;  // in download_list
  };
  struct station_files {
    std::vector<file_slot> slots;  // empty, or a power of 2 of them
    std::size_t count = 0;
  };
  std::vector<station_files> records_;  // by station number
  std::size_t record_count_ = 0;
};

}  // namespace morvek
