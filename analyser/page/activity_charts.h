// The charts of the activity page, from the same tables as its sections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "page/page_layout.h"
#include "report/download_section.h"
#include "state.h"

namespace morvek {

// The section of the charts, empty when there is nothing to draw:
// connections per port and per hour, the busiest stations by connections
// and by minutes, the forwarding partners (with `show_forward`) and the
// most downloaded files (with `files`).
std::string charts_section(const run_state& state, const port_pages& ports, bool show_forward,
                           const counted_walk* files);
// The same with the groups by callsign of the port lists' records (the
// listed of each shown port, one port after the other) made beforehand.
struct callsign_groups;
std::string charts_section(const run_state& state, const port_pages& ports, bool show_forward,
                           const counted_walk* files, const callsign_groups* listed_groups);

// The stations of `positions` (in user_list) with their connections and
// minutes, added up by callsign as the charts add them, in the order of
// their names, and the two callsigns the note tells: through the groups
// (`grouped`) or through a table of the callsigns packed, the two ways
// the charts may take.
struct station_sums_seen {
  std::vector<std::string> names;
  std::vector<int64_t> connections, minutes;
  std::string folded_first, folded_second;
  // The names of the charts' first stations by connections, by minutes
  // and by both.
  std::vector<std::vector<std::string>> tops;
};
station_sums_seen station_sums_of(const std::vector<user_record>& users,
                                  const record_positions& positions, bool grouped);


}  // namespace morvek
