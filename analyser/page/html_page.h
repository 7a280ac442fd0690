// The activity report as a web page, and the page of one station.
//
// One self-contained UTF-8 file: its style sheet and a short script (which
// makes the tables sortable; the page is complete without it) are inside
// it, its charts are inline SVG. The numbers are those of the text report,
// from the same tables and the same computations.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "edge/output_file.h"
#include "state.h"
#include "messages/user_message.h"

namespace morvek {

// The whole report. Without `show_marked`, what the report marks with the
// byte 0xFF (when the settings mark it) stays out, as from the bulletin
// copy: the Rej. and Hold totals, the forward statistics of the ports and
// the chart drawn from them.
// With a link to the history of the weeks when `history_link` (a URL as it
// stands in the page) is not empty.
std::string activity_page(const run_state& state, bool show_marked,
                          const std::string& history_link = {});

// The whole report as activity_page makes it, written to the file at
// `path` as write_page writes it, with less of it held at once: each
// finished run of the big sections (the port lists, the commands) goes
// into the file as it is made, after the list of the sections, which comes
// before them, as it is expected to be. Where the list comes out otherwise
// (a station over the attempt limit that downloaded nothing), the page is
// made again, its runs held in a scratch file until the list is known.
void write_activity_page(const std::string& path, const run_state& state, bool show_marked,
                         const std::string& history_link = {});
// All of write_activity_page but the end: the page is written out into
// `file` (created for `path`, and completed), which the caller puts in place
// with commit() at the page's turn, or drops. Throws as write_activity_page.
void make_activity_page_file(edge::output_file& file, const std::string& path,
                             const run_state& state, bool show_marked,
                             const std::string& history_link = {});

// The page of one station (`callsign` blank-padded as the tables hold it):
// its statistics on every port 1 to 9, as its personal message holds them,
// with its downloads; a page that says it has none when it has no record on
// those ports.
std::string station_page(const run_state& state, const station_records& station,
                         std::string_view callsign);

// Replaces the file at `path` with `page`, never leaving it half-written.
// Throws fatal_error with the message of an output file that cannot be
// written; the earlier page then stays.
void write_page(const std::string& path, std::string_view page);

}  // namespace morvek
