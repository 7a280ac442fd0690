// What the lines of a block handled ahead of the scan's thread left for it:
// the records of their events, gathered in pieces as the tables' workers
// take them, and what the lines did to the scan's counters, which the
// scan's thread adds to its own when the block's turn comes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "state.h"

namespace morvek {

struct block_events {
  bool handled = false;  // the block's lines were handled ahead
  // The pieces of records for the tables' worker and the downloads' worker,
  // the first `*_count` of each vector (the strings keep their room from
  // block to block).
  std::vector<std::string> line_pieces, download_pieces;
  std::size_t line_count = 0, download_count = 0;
  activity_totals totals;             // of the block's lines alone
  std::string scan_start, scan_end;   // of its first and last counted line
  bool decoded_any = false;           // a line decoded: line_mmdd is its last's
  std::string line_mmdd;
  bool minute_given = false;  // a counted line of a short code: current_minute is its last's
  int32_t current_minute = 0;
  bool call_given = false;    // a counted connection: connect_call is its last's
  std::string connect_call;
  // The channels whose entry a connection of the block set, and the entry
  // each had at the block's end.
  std::array<bool, channel_count> entry_set{};
  std::array<std::string, channel_count> entries;
};

// `from` added to `to`, counter by counter (wrapping as the counters of a
// single scan would).
void add_totals(activity_totals& to, const activity_totals& from);

}  // namespace morvek
