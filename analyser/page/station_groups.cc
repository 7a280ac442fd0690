#include "page/station_groups.h"

#include <algorithm>

#include "edge/ascii_case.h"
#include "tables/sort_keys.h"

namespace morvek {

bool folded_call_number(const std::string& callsign, uint64_t& number) {
  if (callsign.empty() || callsign.size() > 7) return false;
  number = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    unsigned char c = 0;
    if (i < callsign.size()) {
      c = static_cast<unsigned char>(edge::fold_ascii(callsign[i]));
      if (c == 0) return false;
    }
    number = number << 8 | c;
  }
  return true;
}

bool group_by_callsign(const std::vector<user_record>& users, const record_positions& list,
                       callsign_groups& groups) {
  groups.members.clear();
  groups.starts.clear();
  if (list.size() >= UINT32_MAX || users.size() >= UINT32_MAX) return false;
  std::vector<numbered_position> keyed;  // 12 bytes an entry, not 16
  keyed.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
#if defined(__GNUC__) || defined(__clang__)
    // The list is in no order in memory: the callsign (on the record's
    // second line) some records ahead is asked for early.
    if (i + 16 < list.size())
      __builtin_prefetch(reinterpret_cast<const char*>(&users[list[i + 16]]) + 64);
#endif
    uint64_t number;
    if (!folded_call_number(users[list[i]].callsign, number)) return false;
    keyed.emplace_back(number, static_cast<uint32_t>(i));
  }
  // Stable: list order within a station. The list of a single port is in
  // the order of its keys, which is that of the folded callsigns too when
  // they are capitals, digits and blanks: then nothing moves, and the sort
  // of half a million entries is saved.
  const bool in_order = std::is_sorted(
      keyed.begin(), keyed.end(),
      [](const numbered_position& a, const numbered_position& b) { return a.number() < b.number(); });
  if (!in_order) sort_by_number(keyed);
  groups.members.reserve(keyed.size());
  groups.folded = false;
  std::size_t folded_at = list.size();  // the list index of the record told
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const std::size_t at = keyed[i].position;
    if (i == 0 || keyed[i].number() != keyed[i - 1].number()) {
      groups.starts.push_back(static_cast<uint32_t>(i));
    } else if (at < folded_at) {
      const std::size_t first = list[groups.members[groups.starts.back()]];
      if (users[list[at]].callsign != users[first].callsign) {
        folded_at = at;
        groups.folded = true;
        groups.folded_first = static_cast<uint32_t>(first);
        groups.folded_second = static_cast<uint32_t>(list[at]);
      }
    }
    groups.members.push_back(static_cast<uint32_t>(at));
  }
  // Now the positions in the table.
  for (uint32_t& member : groups.members) member = static_cast<uint32_t>(list[member]);
  groups.starts.push_back(static_cast<uint32_t>(keyed.size()));
  return true;
}

}  // namespace morvek
