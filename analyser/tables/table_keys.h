// How the statistics tables key their records.
//
// Callsigns, file names and program names match without regard to the case
// of ASCII letters but keep the case of the event that created the record,
// so every index of statistics_tables maps a case-folded key to the position
// of its record in the list. The keys are built to stay within the short
// string buffer of std::string, so a lookup allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "edge/ascii_case.h"
#include "state.h"

namespace morvek {

// The station of a channel_table entry ("%-6s %d").
struct station_entry {
  std::string_view callsign;  // into the entry: 1 to 6 letters, digits, blanks
  int32_t port = 0;
};

// Reads `entry` as sscanf(entry, " %6[0-9A-Za-z ] %d") does: white space,
// then 1 to 6 letters, digits or blanks (the padding of a short call comes
// with it), then white space and a decimal number. False unless both values
// are read. A port beyond the range of int32_t is held at its nearest end.
bool scan_station_entry(std::string_view entry, station_entry& station);

// White space as scanf sees it in the C locale.
inline bool is_scan_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Index keys. A callsign never holds a NUL, so the NUL after it keeps the
// number that follows apart from it.
std::string user_key(std::string_view callsign, int32_t port);
std::string download_key(std::string_view callsign, std::size_t file_position);

// The record of (`callsign`, `port`) in user_list, or null.
const user_record* find_user(const statistics_tables& tables,
                             std::string_view callsign, int32_t port);

}  // namespace morvek
