#include "page/station_groups.h"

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

bool group_by_callsign(const std::vector<user_record>& users, const std::vector<std::size_t>& list,
                       callsign_groups& groups) {
  groups.members.clear();
  groups.starts.clear();
  groups.members.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    uint64_t number;
    if (!folded_call_number(users[list[i]].callsign, number)) {
      groups.members.clear();
      return false;
    }
    groups.members.emplace_back(number, i);
  }
  sort_by_number(groups.members);  // stable: list order within a station
  for (std::size_t i = 0; i < groups.members.size(); ++i)
    if (i == 0 || groups.members[i].first != groups.members[i - 1].first) groups.starts.push_back(i);
  groups.starts.push_back(groups.members.size());
  return true;
}

}  // namespace morvek
