// The report section of one radio port, and the speed estimate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "state.h"

namespace morvek {

// Theoretical bits per second of `bytes` moved in `minutes`: bytes per
// minute divided by 8, at least 1, and 0 once it passes 9999.
int32_t bps_estimate(int64_t bytes, int64_t minutes);

// Throws std::bad_alloc when `records` (the size of user_list) is more than
// a record_position can tell: the lists of positions cannot be made.
void check_record_positions(std::size_t records);

// Whether `callsign` is one of the excluded calls of the configuration
// (compared without regard to case; an empty entry matches nothing).
bool is_excluded_call(const settings& config, std::string_view callsign);

// The greatest of one counter over the listed stations of a port, and its
// holder.
struct station_maximum {
  int32_t value = 0;
  std::string holder;

  // Ties stay with the station listed first; while no station has reached
  // 1, every station takes it over.
  void offer(int32_t candidate, const std::string& callsign) {
    if (candidate > value || value < 1) {
      value = candidate;
      holder = callsign;
    }
  }
  // "  ??? " while no station has reached 1.
  const char* shown_holder() const { return value < 1 ? "  ??? " : holder.c_str(); }
};

// What the section of a port shows, worked out once for every writer of it.
struct port_summary {
  // Positions in user_list: the stations of the list (excluded calls left
  // out) in callsign order, and the records that get a forward block, in
  // theirs.
  record_positions listed;
  record_positions forward;
  int64_t upload_sum = 0, download_sum = 0, minutes_sum = 0, byte_sum = 0;
  station_maximum most_connections, most_uploads, most_downloads;
  int32_t bps = 1;  // bps_estimate of byte_sum and minutes_sum

  int64_t stations() const { return static_cast<int64_t>(listed.size()); }
};

// The summary of `port` from the positions in user_list of its records, in
// list order.
port_summary summarize_port(const settings& config, const statistics_tables& tables,
                            const record_positions& records_of_port);

// The same, its two walks taken along a key_order of the port's keys as the
// report describes them; summarize_port takes them with one sort of the
// keys as numbers when every callsign has 8 bytes or fewer (every callsign
// the scan makes), and gives the same (port_section_test).
port_summary summarize_port_by_keys(const settings& config, const statistics_tables& tables,
                                    const record_positions& records_of_port);

// The summary's keys and names as numbers. packed_name: a text of up to 8
// bytes without NUL, its bytes from the highest down and zeros after them,
// so that the numbers sort as compare_keys sorts the texts (false for any
// other text); folded_name: the number of the text with its capitals made
// small letters (as edge::fold_ascii makes them); raised_name: with its
// small letters made capitals. The last two work on all eight bytes at
// once; port_section_test holds them to the bytes one at a time.
bool packed_name(std::string_view text, uint64_t& value);
uint64_t folded_name(uint64_t value);
uint64_t raised_name(uint64_t value);

// For each port, the positions in user_list of its records, in list order:
// the nine sections found in one walk of the table.
std::vector<record_positions> records_by_port(const statistics_tables& tables);

// Appends the section of `port` (1 to 9): the boxed station list three to a
// row in callsign order, the port summary and the forward statistics of its
// stations. A port with no connections gets nothing at all.
void write_port_section(std::string& out, const settings& config,
                        const statistics_tables& tables, int port,
                        int32_t connections);

// The same, with the positions in user_list of the port's records (in list
// order) found beforehand, so that the nine sections walk the table once.
// `drain`, when given, is handed `out` whenever report_drain_size bytes or
// more have gathered, to take them away.
void write_port_section(std::string& out, const settings& config, const statistics_tables& tables,
                        int port, int32_t connections,
                        const record_positions& records_of_port,
                        const std::function<void(std::string&)>& drain = {});
// The same from the port's summary (summarize_port of those records).
void write_port_section(std::string& out, const settings& config, const statistics_tables& tables,
                        int port, int32_t connections, const port_summary& summary,
                        const std::function<void(std::string&)>& drain = {});

// The summaries of the ports that have connections (shown), for the report
// and the page alike.
struct port_pages {
  std::array<bool, port_count> shown{};
  std::array<port_summary, port_count> summaries;
};
port_pages summarize_ports(const run_state& state);

// How much of a report's text gathers before it is handed on.
inline constexpr std::size_t report_drain_size = 256 * 1024;

}  // namespace morvek
