/*
 * Turns the state left by a finished scan into the week's figures: connection times, forwarding
 * partners, command totals and a row of history. The run state is only read here. Stations are
 * told apart by callsign_key, so that a callsign with records on two ports is one station in the
 * week's total though it counts on each port. Quotients stay integers, in hundredths, all through
 * hundredths_of.
 */
#include "detail/week_measures.h"

#include <algorithm>

#include "detail/week_detail.h"
#include "edge/ascii_case.h"
#include "report/port_section.h"
#include "tables/sort_keys.h"

namespace morvek {

// Rounds to the nearest hundredth, halves away from zero: 1900 bytes in 180 s give (380000 + 180)
// / 360 = 1056, that is 10.56. With a denominator of zero or less it returns false and leaves
// `hundredths` as it was.
bool hundredths_of(int64_t numerator, int64_t denominator, int64_t& hundredths) {
  if (denominator <= 0) return false;
  // Counts and seconds of a week stay far below the range this needs.
  const int64_t scaled = numerator * 200 + (numerator >= 0 ? denominator : -denominator);
  hundredths = scaled / (2 * denominator);
  return true;
}

bool connection_time::minutes_per_connection(int64_t& hundredths) const {
  return hundredths_of(minutes, connections, hundredths);
}

bool connection_time::minutes_per_station(int64_t& hundredths) const {
  return hundredths_of(minutes, stations, hundredths);
}

// Packs the callsign into the low 48 bits, first character highest, short ones filled up with
// spaces, so that trailing spaces make no difference. 0 means no key (empty or over 6 characters),
// and callers must skip it.
uint64_t callsign_key(std::string_view callsign) {
  while (!callsign.empty() && callsign.back() == ' ') callsign.remove_suffix(1);
  if (callsign.empty() || callsign.size() > 6) return 0;
  uint64_t key = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    const char c = i < callsign.size() ? edge::fold_ascii(callsign[i]) : ' ';
    // Without the cast a negative char would be sign-extended and overwrite the characters already
    // packed.
    key = key << 8 | static_cast<unsigned char>(c);
  }
  return key;
}

namespace {

// The port range also guards the use of record.port as an index in connection_times_of.
bool listed_on_a_port(const settings& config, const user_record& record) {
  return record.port >= 1 && record.port < port_count &&
         !is_excluded_call(config, c_text(record.callsign));
}

}  // namespace

std::vector<uint64_t> week_station_keys(const run_state& state) {
  std::vector<uint64_t> keys;
  for (const user_record& record : state.tables.user_list) {
    if (!listed_on_a_port(state.config, record)) continue;
    const uint64_t key = callsign_key(record.callsign);
    if (key != 0) keys.push_back(key);
  }
  sort_numbers(keys);
  // std::unique drops only neighbours, hence the sort before it.
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

connection_times connection_times_of(const run_state& state) {
  check_record_positions(state.tables.user_list.size());
  record_positions listed;
  for (std::size_t position = 0; position < state.tables.user_list.size(); ++position)
    if (listed_on_a_port(state.config, state.tables.user_list[position]))
      listed.push_back(static_cast<record_position>(position));
  return connection_times_of(state, listed);
}

// Every position in `listed` must lie within user_list, and its record's port within times.ports;
// neither is checked here. A position given twice counts once.
connection_times connection_times_of(const run_state& state, const record_positions& listed) {
  connection_times times;
  const std::vector<user_record>& users = state.tables.user_list;
  // The records read in their table's order, however `listed` has them.
  std::vector<bool> wanted(users.size(), false);
  for (std::size_t position : listed) wanted[position] = true;
  std::vector<uint64_t> keys;
  keys.reserve(listed.size());
  for (std::size_t position = 0; position < users.size(); ++position) {
    if (!wanted[position]) continue;
    const user_record& record = users[position];
    connection_time& port = times.ports[static_cast<std::size_t>(record.port)];
    port.minutes += record.connect_minutes;
    port.connections += record.connections;
    // Counts records, while the total's stations are distinct keys: QA9BBS on ports 1 and 2 adds
    // one to each port but one to the total.
    ++port.stations;
    times.total.minutes += record.connect_minutes;
    times.total.connections += record.connections;
    if (const uint64_t key = callsign_key(record.callsign); key != 0) keys.push_back(key);
  }
  // Distinct callsigns, as week_station_keys counts them.
  sort_numbers(keys);
  times.total.stations =
      static_cast<int64_t>(std::unique(keys.begin(), keys.end()) - keys.begin());
  return times;
}

// The result points into state.tables.user_list, so it must not outlive the state or a change to
// that vector. Partners come in port order.
std::vector<forwarding_partner> forwarding_partners(const run_state& state) {
  std::vector<forwarding_partner> partners;
  const std::vector<record_positions> records = records_by_port(state.tables);
  for (int port = 1; port < port_count; ++port) {
    if (state.totals.port_connections[static_cast<std::size_t>(port)] < 1) continue;
    const port_summary summary =
        summarize_port(state.config, state.tables, records[static_cast<std::size_t>(port)]);
    for (std::size_t position : summary.forward) {
      partners.push_back({&state.tables.user_list[position], sessions_of(state.detail, position)});
    }
  }
  return partners;
}

// Sums every record, also those listed_on_a_port leaves out.
std::array<int64_t, command_kind_count> command_totals(const week_detail& detail,
                                                       const statistics_tables& tables) {
  std::array<int64_t, command_kind_count> totals{};
  for (const station_commands& station : all_station_commands(detail, tables))
    for (std::size_t kind = 0; kind < totals.size(); ++kind) totals[kind] += station.counts[kind];
  return totals;
}

history_row week_history_row(const run_state& state) {
  const activity_totals& totals = state.totals;
  auto kind = [&totals](char k) -> int64_t { return totals.kind_count(k); };
  history_row row;
  row.lines = totals.lines_counted;
  for (std::size_t port = 0; port < row.connections.size(); ++port)
    row.connections[port] = totals.port_connections[port];
  row.stations = static_cast<int64_t>(week_station_keys(state).size());
  row.messages_written = kind('S');
  row.messages_read = kind('R');
  row.messages_killed = kind('K') + kind('A');
  row.forwarded_in = kind('<') + kind('W') + kind('X');
  row.forwarded_out = kind('>') + kind('F');
  // The first operand is widened so that the whole sum is done in 64 bits.
  row.downloads = int64_t{totals.downloads_bin} + totals.downloads_txt + totals.downloads_yapp +
                  totals.downloads_modem;
  row.uploads = int64_t{totals.uploads_bin} + totals.uploads_txt + totals.uploads_yapp +
                totals.uploads_modem;
  return row;
}

}  // namespace morvek
