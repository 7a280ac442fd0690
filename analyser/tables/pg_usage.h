// Uses of the configured PG programs, and the set of stations that already
// have their per-user log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "state.h"

namespace morvek {

// Counts a use of the program named after the first backslash of
// `path_text`, when it is one of the configured programs.
void record_pg_use(statistics_tables& tables, const settings& config,
                   std::string_view path_text);

// Remembers, for each program name a PG line gave lately, whether it is a
// configured program and which record of pg_list counts it, so that the
// uses of one program need not be compared with every configured name and
// hashed again. Records never move or go away.
class pg_use_cache {
 public:
  // record_pg_use through the cache.
  void record_pg_use(statistics_tables& tables, const settings& config, std::string_view path_text);

 private:
  static constexpr uint32_t not_counted = UINT32_MAX;
  struct slot {
    uint64_t name = 0;  // the name's bytes as the line spells it
    uint32_t size = 0;  // 0: a free slot
    uint32_t position = not_counted;
  };
  static constexpr std::size_t slot_count = 256;
  slot slots_[slot_count];
};

// 1 when `callsign` was not yet in written_calls and has been added; 0 when
// it was there already.
int mark_written(statistics_tables& tables, std::string_view callsign);

}  // namespace morvek
