// The stations of a list of records, each callsign once: its records on
// every port grouped together, ASCII letter case folded. The charts and
// the table of commands of the page add up the same groups, made once with
// a sort of numbers instead of a hash table or a sort of strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "state.h"

namespace morvek {

struct callsign_groups {
  // The records' positions in the table, by the folded callsign of the
  // record and then the order of the list: the records of a station side
  // by side, in list order, the stations in the order of their folded
  // callsigns. In 32 bits: the groups of half a million stations live
  // through the making of the page, the list not.
  std::vector<uint32_t> members;
  std::vector<uint32_t> starts;  // where each station's begin in members, and the end
  // The first record of the list whose callsign differs from that of its
  // station's first, and that first (positions in the table), when there
  // is one: the callsigns the charts tell as added up.
  bool folded = false;
  uint32_t folded_first = 0, folded_second = 0;

  std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
};

// A callsign of 1 to 7 bytes without NUL (every callsign the scan makes),
// its letters folded, as a number that sorts as the folded text does
// byte by byte; false for any other.
bool folded_call_number(const std::string& callsign, uint64_t& number);

// The groups of the records at `list` (positions in `users`); false, and
// nothing made, when a callsign has no folded_call_number: the callers then
// take their plain way.
bool group_by_callsign(const std::vector<user_record>& users, const record_positions& list,
                       callsign_groups& groups);

}  // namespace morvek
