// The growth of the long lists of the tables (the station records, the
// download records).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace morvek {

// Room for more records before `list` is full. Each time a list grows its
// records are moved into fresh memory, which the system hands out page by
// page: grown by doubling, a list of half a million station records (61
// MiB) had been moved through 64 MiB of such pages on the way, and the
// 66,000 download records of a week of a million lines (4.7 MiB) through 9
// MiB in 17 moves. From 8192 records on it grows four times over instead
// (21 MiB for the same station list). Room that is not written takes no
// memory, and the last and largest move leaves less behind it. When the
// room cannot be had, push_back grows the list as it would have.
template <typename Record>
void make_room(std::vector<Record>& list) {
  constexpr std::size_t quadruple_from = 8192;
  const std::size_t room = list.capacity();
  if (room < quadruple_from || room > list.max_size() / 4) return;
  try {
    list.reserve(room * 4);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace morvek
