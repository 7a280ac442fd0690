// The charts of the activity page, from the same tables as its sections.
#pragma once

#include <string>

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

}  // namespace morvek
