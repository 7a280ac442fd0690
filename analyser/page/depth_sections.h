// The sections of the activity page that show the week in depth, from the
// tables the scan filled beside the statistics tables (detail/) and the
// statistics tables themselves: the diary of the period, the connection
// time of each port, the forwarding partners and the commands of each
// station. Each is empty when there is nothing to show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "page/page_layout.h"
#include "state.h"

namespace morvek {

// Connections, and forwarded messages sent and received when there were
// any, by day and hour: a heat map and a table each.
std::string diary_section(const run_state& state);

// Connected minutes, connections, stations and the means of each port that
// has a section, and of all of them.
std::string connection_time_section(const run_state& state, const port_pages& ports);
// The same with the records of the port lists found beforehand (as
// listed_records gives them).
std::string connection_time_section(const run_state& state, const port_pages& ports,
                                    const record_positions& listed);

// The forwarding of each port (its partners, their messages, sessions and
// speed) and a chart of the fastest partners; each partner's own numbers
// are in its port's forward statistics.
std::string partners_section(const run_state& state, const port_pages& ports);

// What each station of the port lists did, by the kinds of command, its
// rows of every port added up; forwarding is the forward statistics' own.
// Without `show_forward` the page does not point to them.
std::string commands_section(const run_state& state, const port_pages& ports, bool show_forward);
// The same with the stations grouped by a sort of their callsigns as
// numbers (`grouped`, what the page does) or of the callsigns themselves.
std::string commands_section(const run_state& state, const port_pages& ports, bool show_forward,
                             bool grouped);

// The same appended to `out`, from the groups by callsign of the records of
// the port lists made beforehand or, when `groups` is null, from those
// records (`listed`: each shown port's listed, one port after the other).
struct callsign_groups;
// From `split_from` stations on, the rows are made in two halves on two
// threads; the text is the same.
inline constexpr std::size_t commands_split_rows = 20000;
void append_commands_section(std::string& out, const run_state& state,
                             const record_positions& listed, const callsign_groups* groups,
                             bool show_forward, std::size_t split_from = commands_split_rows);

// The records of the port lists: each shown port's listed, one port after
// the other.
record_positions listed_records(const port_pages& ports);

}  // namespace morvek
