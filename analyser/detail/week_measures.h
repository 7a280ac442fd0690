// The measures of the week in depth, drawn after the scan from the tables of
// the week in depth and the report's own: connection time per port,
// forwarding partners, the commands of all stations, and the row a history
// of the weeks keeps of one week.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detail/detail_tables.h"
#include "state.h"

namespace morvek {

// The stations of a port are those its list in the report shows: its
// records, the excluded calls left out.
struct connection_time {
  int64_t minutes = 0;      // their connected minutes (Mcnx)
  int64_t connections = 0;  // their connections (Cnx)
  int64_t stations = 0;     // how many; in a total, distinct callsigns

  // Means in hundredths, rounded half up; false when there is nothing to
  // divide by.
  bool minutes_per_connection(int64_t& hundredths) const;
  bool minutes_per_station(int64_t& hundredths) const;
};

struct connection_times {
  std::array<connection_time, port_count> ports{};  // ports 1 to 9; 0 stays empty
  connection_time total;                            // ports 1 to 9
};

connection_times connection_times_of(const run_state& state);
// The same from the records of the port lists (positions in user_list, in
// any order), for a caller that has them already.
connection_times connection_times_of(const run_state& state, const record_positions& listed);

// `numerator` / `denominator` in hundredths, rounded half up; false when
// `denominator` is not above 0.
bool hundredths_of(int64_t numerator, int64_t denominator, int64_t& hundredths);

// A station that forwarded: one of the records the report gives forward
// statistics to, with its forwarding sessions.
struct forwarding_partner {
  const user_record* record = nullptr;
  forward_sessions detail;

  int32_t sessions() const { return detail.sessions; }
  int64_t session_seconds() const { return detail.seconds; }
  int64_t session_bytes() const { return detail.bytes; }
  // Bytes per second of its sessions, in hundredths; false when they took
  // no measurable time.
  bool bytes_per_second(int64_t& hundredths) const {
    return hundredths_of(session_bytes(), session_seconds(), hundredths);
  }
};

// The partners port by port (1 to 9, ports with connections), each port's in
// the order of its forward statistics in the report.
std::vector<forwarding_partner> forwarding_partners(const run_state& state);

// The commands of every station record together, by kind.
std::array<int64_t, command_kind_count> command_totals(const week_detail& detail,
                                                       const statistics_tables& tables);

// One week as a history of the weeks keeps it.
struct history_row {
  // What the history sets: its Sunday ("YYYY-MM-DD"), the number of that
  // Sunday's week ("%U", 1 to 53), its Saturday, whether today lies in it,
  // the lines counted, the files they came from and those that could not
  // be read and may hold its days.
  std::string week;
  int number = 0;
  std::string last_day;
  bool in_progress = false;
  int64_t lines = 0;
  std::vector<std::string> files, unreadable;
  std::array<int64_t, port_count> connections{};  // by port, 0 the keyboard
  int64_t stations = 0;      // distinct callsigns of the port lists (ports 1 to 9)
  int64_t new_stations = 0;  // set by the history, which knows the earlier weeks
  int64_t messages_written = 0, messages_read = 0, messages_killed = 0;
  int64_t forwarded_in = 0;   // M<, MW, MX
  int64_t forwarded_out = 0;  // M>, MF
  int64_t downloads = 0, uploads = 0;  // every kind the report counts
};

// The row of the period the tables hold, its lines among them; the week,
// its files and new_stations are left to the caller.
history_row week_history_row(const run_state& state);

// A callsign (at most 6 characters, blank-padded or not; the case does not
// count) as a number; 0 for an empty or a longer one.
uint64_t callsign_key(std::string_view callsign);

// The distinct stations of the port lists (ports 1 to 9, excluded calls
// left out), each as its callsign_key, in ascending order: what a history
// needs to tell the stations new in a week.
std::vector<uint64_t> week_station_keys(const run_state& state);

}  // namespace morvek
