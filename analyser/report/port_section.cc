#include "report/port_section.h"

#include <algorithm>
#include <array>
#include <new>
#include <cstdint>
#include <cstring>
#include <vector>

#include "edge/ascii_case.h"
#include "edge/text_fields.h"
#include "edge/text_format.h"
#include "report/report_boxes.h"
#include "tables/sort_keys.h"

namespace morvek {

using edge::appendf;
using edge::equal_ignoring_case;

int32_t bps_estimate(int64_t bytes, int64_t minutes) {
  if (bytes < 1) bytes = 1;
  if (minutes < 1) minutes = 1;
  // (bytes * 10) / (minutes * 10), times 10, at least 80, over 80: the same
  // as bytes / minutes / 8 with a floor of 1, computed without overflow.
  int64_t quotient = bytes / minutes;
  int64_t result = quotient < 8 ? 1 : quotient / 8;
  return result > 9999 ? 0 : static_cast<int32_t>(result);
}

void check_record_positions(std::size_t records) {
  if (records > std::size_t{UINT32_MAX}) throw std::bad_alloc();
}

bool is_excluded_call(const settings& config, std::string_view callsign) {
  for (const std::string& excluded : config.excluded_calls)
    if (!excluded.empty() && equal_ignoring_case(excluded, callsign)) return true;
  return false;
}

namespace {

long long as_long(int64_t value) { return static_cast<long long>(value); }

// The positions in user_list of the records a walk takes, in its order.
record_positions in_walk_order(const record_positions& records,
                               const std::vector<std::size_t>& walk) {
  record_positions positions(walk.size());
  for (std::size_t k = 0; k < walk.size(); ++k) positions[k] = records[walk[k]];
  return positions;
}

// The stations are written in callsign order, which is no order in memory:
// on a port of hundreds of thousands of stations every record would be a
// wait for main memory. The record some places ahead is asked for early.
// Inlined without fail: GCC finds that a function of nothing but a
// prefetch changes nothing, and drops its calls.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]] inline
#endif
void prefetch_ahead(const std::vector<user_record>& users, const record_positions& order,
                    std::size_t k) {
#if defined(__GNUC__) || defined(__clang__)
  // Both lines of the record: its counts on the first, its callsign on
  // the second.
  constexpr std::size_t distance = 16;
  if (k + distance < order.size()) {
    const char* record = reinterpret_cast<const char*>(&users[order[k + distance]]);
    __builtin_prefetch(record);
    __builtin_prefetch(record + 64);
  }
#else
  (void)users, (void)order, (void)k;
#endif
}

}  // namespace

void write_port_section(std::string& out, const settings& config,
                        const statistics_tables& tables, int port,
                        int32_t connections) {
  if (connections < 1) return;
  write_port_section(out, config, tables, port, connections,
                     records_by_port(tables)[static_cast<std::size_t>(port)]);
}

namespace {

// The sums and greatest counts of the listed stations.
void add_up(port_summary& summary, const std::vector<user_record>& users) {
  for (std::size_t k = 0; k < summary.listed.size(); ++k) {
    prefetch_ahead(users, summary.listed, k);
    const user_record& user = users[summary.listed[k]];
    summary.minutes_sum += user.connect_minutes;
    summary.most_downloads.offer(user.yapp_downloads, user.callsign);
    summary.most_uploads.offer(user.yapp_uploads, user.callsign);
    summary.most_connections.offer(user.connections, user.callsign);
    summary.upload_sum += user.yapp_uploads;
    summary.download_sum += user.yapp_downloads;
    summary.byte_sum += user.sent_bytes + user.received_bytes;
  }
  summary.bps = bps_estimate(summary.byte_sum, summary.minutes_sum);
}

}  // namespace

// Each byte once into the number, from the highest; the compiler makes it
// one load of the word.
bool packed_name(std::string_view text, uint64_t& value) {
  if (text.size() > 8) return false;
  unsigned char bytes[8] = {};
  if (!text.empty()) {  // an empty view may have no data
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) return false;
    std::memcpy(bytes, text.data(), text.size());
  }
  value = 0;
  for (unsigned char c : bytes) value = value << 8 | c;
  return true;
}

namespace {

// The bytes of `value` that lie in [low, high] (7-bit ones only), as 0x80
// in their place: all eight at once, no byte's sum carrying into the next.
uint64_t bytes_within(uint64_t value, unsigned char low, unsigned char high) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t tops = 0x8080808080808080ull;
  const uint64_t seven_bits = value & ~tops;
  const uint64_t from_low = seven_bits + ones * (0x80 - low);        // top set: >= low
  const uint64_t past_high = seven_bits + ones * (0x80 - high - 1);  // top set: > high
  return from_low & ~past_high & ~value & tops;
}

}  // namespace

uint64_t folded_name(uint64_t value) { return value + (bytes_within(value, 'A', 'Z') >> 2); }

uint64_t raised_name(uint64_t value) { return value - (bytes_within(value, 'a', 'z') >> 2); }

namespace {

// Whether no two of the sorted `keys` are equal once their letters are
// folded: the same key twice lies side by side, and two keys that differ
// in case alone differ in a small letter, which one of them holds. So it
// is enough to look up the capitals' form of each key that holds one among
// the keys and among the others of its kind. Capitals, not folded_name's
// small letters: the scan's callsigns are in capitals, and nearly none of
// them is looked up (in small letters each was, and sorted). Both forms
// tell the same keys equal; port_section_test holds the walks equal.
bool folded_keys_distinct(const std::vector<numbered_position>& keys) {
  std::vector<uint64_t> raised;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const uint64_t key = keys[k].number();
    if (k > 0 && key == keys[k - 1].number()) return false;
    const uint64_t capitals = raised_name(key);
    if (capitals != key) raised.push_back(capitals);
  }
  if (raised.empty()) return true;
  std::sort(raised.begin(), raised.end());
  // Both in order: one walk along the keys for all of them.
  std::size_t k = 0;
  for (std::size_t i = 0; i < raised.size(); ++i) {
    if (i > 0 && raised[i] == raised[i - 1]) return false;
    while (k < keys.size() && keys[k].number() < raised[i]) ++k;
    if (k < keys.size() && keys[k].number() == raised[i]) return false;
  }
  return true;
}

// The walks of summarize_port_by_keys with every name and key a number,
// one sort of the port's keys serving both: false when a name does not
// pack, and the walk by key_order is taken. A key is a callsign padded
// with blanks to 6; a name of 6 characters or more equals only the keys
// made from it, and a shorter one none, so the names that a run of equal
// keys takes are the listed names of 6 or more among the run's own
// records, once for each key of the run.
bool walk_port_packed(const settings& config, const std::vector<user_record>& users,
                      const record_positions& records_of_port, port_summary& summary) {
  // The excluded calls folded, compared as numbers; one that does not pack
  // equals no name that does.
  std::vector<uint64_t> excluded_calls;
  for (const std::string& excluded : config.excluded_calls) {
    uint64_t value;
    if (!excluded.empty() && packed_name(excluded, value)) excluded_calls.push_back(folded_name(value));
  }
  const std::size_t count = records_of_port.size();
  // The index of a record among the port's in 32 bits, as its position.
  if (count > std::size_t{UINT32_MAX}) return false;
  std::vector<numbered_position> keys, forward_names;
  keys.reserve(count);
  std::vector<uint8_t> listed_at_six(count);  // listed, and a name of 6 or more
  for (std::size_t j = 0; j < count; ++j) {
    const user_record& user = users[records_of_port[j]];
    const std::string_view name = c_text(user.callsign);
    uint64_t value;
    if (name.empty() || !packed_name(name, value)) return false;
    uint64_t key = value;
    for (std::size_t i = name.size(); i < 6; ++i) key |= uint64_t{' '} << (8 * (7 - i));
    keys.emplace_back(key, static_cast<uint32_t>(j));
    const uint64_t folded = folded_name(value);
    bool excluded = false;
    for (uint64_t call : excluded_calls) excluded = excluded || call == folded;
    listed_at_six[j] = !excluded && name.size() >= 6;
    if ((!excluded || !config.partial_user_log) && (user.received_count > 0 || user.sent_count > 0))
      forward_names.emplace_back(folded, static_cast<uint32_t>(j));
  }
  sort_by_number(keys);
  if (folded_keys_distinct(keys)) {
    // Every run of equal keys is one record, and the forward names that a
    // folded key takes are its own record's alone (a shorter name, folded,
    // ends in zeros that no key holds): both lists are the port's records
    // in key order, the binary search for each key's forward names saved.
    // The general walk below gives the same (port_section_test).
    std::vector<uint8_t> forwards(count);
    for (const numbered_position& entry : forward_names)
      forwards[entry.position] = c_text(users[records_of_port[entry.position]].callsign).size() >= 6;
    summary.listed.reserve(count);
    for (const numbered_position& key : keys) {
      const std::size_t j = key.position;
      if (listed_at_six[j]) summary.listed.push_back(records_of_port[j]);
      if (forwards[j]) summary.forward.push_back(records_of_port[j]);
    }
    return true;
  }
  sort_by_number(forward_names);
  for (std::size_t run = 0; run < keys.size();) {
    std::size_t end = run + 1;
    while (end < keys.size() && keys[end].number() == keys[run].number()) ++end;
    for (std::size_t times = run; times < end; ++times)
      for (std::size_t k = run; k < end; ++k)
        if (listed_at_six[keys[k].position])
          summary.listed.push_back(records_of_port[keys[k].position]);
    // The forward names that the folded key takes, for each key of the run.
    const uint64_t wanted = folded_name(keys[run].number());
    auto first = std::lower_bound(
        forward_names.begin(), forward_names.end(), wanted,
        [](const numbered_position& entry, uint64_t number) { return entry.number() < number; });
    for (std::size_t times = run; times < end; ++times)
      for (auto it = first; it != forward_names.end() && it->number() == wanted; ++it)
        summary.forward.push_back(records_of_port[it->position]);
    run = end;
  }
  return true;
}

}  // namespace

port_summary summarize_port_by_keys(const settings& config, const statistics_tables& tables,
                                    const record_positions& records_of_port) {
  const std::vector<user_record>& users = tables.user_list;
  // Every station of the port has a key (its callsign padded to 6),
  // excluded ones too; the list leaves the excluded out, the forward
  // statistics only with partial_user_log.
  std::vector<std::string_view> names, listed_names, forward_names;
  record_positions listed_records, forward_records;
  names.reserve(records_of_port.size());
  for (const record_position i : records_of_port) {
    const user_record& user = users[i];
    names.push_back(c_text(user.callsign));
    bool excluded = is_excluded_call(config, c_text(user.callsign));
    if (!excluded) {
      listed_names.push_back(c_text(user.callsign));
      listed_records.push_back(i);
    }
    if ((!excluded || !config.partial_user_log) &&
        (user.received_count > 0 || user.sent_count > 0)) {
      forward_names.push_back(c_text(user.callsign));
      forward_records.push_back(i);
    }
  }
  const key_order order(names, 6);

  port_summary summary;
  summary.listed = in_walk_order(listed_records, order.walk(listed_names, key_match::exact));
  summary.forward =
      in_walk_order(forward_records, order.walk(forward_names, key_match::ignore_case));
  add_up(summary, users);
  return summary;
}

port_summary summarize_port(const settings& config, const statistics_tables& tables,
                            const record_positions& records_of_port) {
  port_summary summary;
  if (!walk_port_packed(config, tables.user_list, records_of_port, summary))
    return summarize_port_by_keys(config, tables, records_of_port);
  add_up(summary, tables.user_list);
  return summary;
}

std::vector<record_positions> records_by_port(const statistics_tables& tables) {
  const std::vector<user_record>& users = tables.user_list;
  check_record_positions(users.size());
  // Counted first, each list then made at its size: grown by doubling, the
  // list of half a million stations would take up to twice its room.
  std::array<std::size_t, port_count> counts{};
  for (const user_record& user : users)
    if (user.port >= 0 && user.port < port_count) ++counts[static_cast<std::size_t>(user.port)];
  std::vector<record_positions> records(port_count);
  for (std::size_t port = 0; port < port_count; ++port) records[port].reserve(counts[port]);
  for (std::size_t i = 0; i < users.size(); ++i) {
    const int32_t port = users[i].port;
    if (port >= 0 && port < port_count)
      records[static_cast<std::size_t>(port)].push_back(static_cast<record_position>(i));
  }
  return records;
}

port_pages summarize_ports(const run_state& state) {
  port_pages ports;
  const std::vector<record_positions> records = records_by_port(state.tables);
  for (int port = 1; port < port_count; ++port) {
    if (state.totals.port_connections[static_cast<std::size_t>(port)] < 1) continue;
    ports.shown[static_cast<std::size_t>(port)] = true;
    ports.summaries[static_cast<std::size_t>(port)] =
        summarize_port(state.config, state.tables, records[static_cast<std::size_t>(port)]);
  }
  return ports;
}

void write_port_section(std::string& out, const settings& config, const statistics_tables& tables,
                        int port, int32_t connections,
                        const record_positions& records_of_port,
                        const std::function<void(std::string&)>& drain) {
  if (connections < 1) return;
  write_port_section(out, config, tables, port, connections,
                     summarize_port(config, tables, records_of_port), drain);
}

void write_port_section(std::string& out, const settings& config, const statistics_tables& tables,
                        int port, int32_t connections, const port_summary& summary,
                        const std::function<void(std::string&)>& drain) {
  auto drain_some = [&out, &drain] {
    if (drain && out.size() >= report_drain_size) drain(out);
  };
  if (connections < 1) return;
  const std::vector<user_record>& users = tables.user_list;
  const std::string prefix(1, config.line_prefix);
  const char* port_name = config.port_names[static_cast<std::size_t>(port)].c_str();

  appendf(out, "\n\n                       Elenco connessioni porta: %s\n", port_name);
  static const std::string header_box =
      box_line('\xda', '\xc4', '\xc2', '\xbf', {24, 25, 24});
  out += header_box;
  out += "   Call  Cnx  YD YU  Mcnx    Call  Cnx  YD YU  Mcnx    Call  Cnx  YD YU  Mcnx  \n";

  int row = 0;
  const record_positions& listed = summary.listed;
  {
    // A line for each station of hundreds of thousands, written field by
    // field: appendf(out, "  %-6s %3d  %2d %2d %5ld ", callsign, connections,
    // yapp_downloads, yapp_uploads, connect_minutes) would write the same
    // (edge/text_fields.h and its tests).
    edge::field_writer line(out);
    for (std::size_t k = 0; k < listed.size(); ++k) {
      prefetch_ahead(users, listed, k);
      const user_record& user = users[listed[k]];
      if (++row > 3) {
        line.text("\n", 1);
        row = 1;
      }
      line.text("  ", 2);
      line.string(c_text(user.callsign), -6);
      line.text(" ", 1);
      line.integer(user.connections, 3);
      line.text("  ", 2);
      line.integer(user.yapp_downloads, 2);
      line.text(" ", 1);
      line.integer(user.yapp_uploads, 2);
      line.text(" ", 1);
      line.integer(user.connect_minutes, 5);
      line.text(" ", 1);
      if (row == 3 && drain) {
        line.flush();
        drain_some();
      }
    }
  }

  out += '\n';
  static const std::string summary_box =
      box_line('\xc6', '\xcd', '\xcf', '\xb5', {24, 25, 24});
  out += summary_box;
  appendf(out,
          "   Connessioni: %-3d  Upload: %-3lld Download: %-3lld  Utenti: %-3lld  "
          "Max cnx: %-6.6s\n",
          connections, as_long(summary.upload_sum), as_long(summary.download_sum),
          as_long(summary.stations()), summary.most_connections.shown_holder());
  appendf(out,
          "   Max upload : %-6.6s %2d file,  Max download: %-6.6s %2d file, "
          "Bps fwd: %4ld\n",
          summary.most_uploads.shown_holder(), summary.most_uploads.value,
          summary.most_downloads.shown_holder(), summary.most_downloads.value,
          static_cast<long>(summary.bps));
  out += bottom_box_line();

  int blocks = 0;
  const record_positions& forward = summary.forward;
  // The three lines of each block written field by field, as the station
  // list's: appendf(out, "\n%s  Inviati  a  %-6s : %-4d %8lld byte  DOPPI: %-4d
  // REJ: %-3d HOLD: %d\n", ...) and the two lines after it would write the
  // same (edge/text_fields.h and its tests; port_section_test holds the
  // blocks equal to appendf's). A station of forward traffic took three
  // passes through the format parser.
  const std::string_view margin = c_text(prefix);  // "%s" of it: up to a NUL
  edge::field_writer block(out);
  for (std::size_t k = 0; k < forward.size(); ++k) {
    prefetch_ahead(users, forward, k);
    const user_record& user = users[forward[k]];
    if (++blocks == 1) {
      block.flush();
      appendf(out, "\n%s                      Statistica forward porta: %s\n%s",
              prefix.c_str(), port_name, prefix.c_str());
    }
    block.text("\n", 1);
    block.string(margin, 0);
    block.text("  Inviati  a  ", 14);
    block.string(user.callsign, -6);
    block.text(" : ", 3);
    block.integer(user.sent_count, -4);
    block.text(" ", 1);
    block.integer(user.sent_bytes, 8);
    block.text(" byte  DOPPI: ", 14);
    block.integer(user.duplicates, -4);
    block.text("  REJ: ", 7);
    block.integer(user.rejected, -3);
    block.text(" HOLD: ", 7);
    block.integer(user.held, 0);
    block.text("\n", 1);
    block.string(margin, 0);
    block.text("  Ricevuti da        : ", 23);
    block.integer(user.received_count, -4);
    block.text(" ", 1);
    block.integer(user.received_bytes, 8);
    block.text(" byte  BULLS: ", 14);
    block.integer(user.bulletins, -4);
    block.text(" PRIV: ", 7);
    block.integer(user.privates, -4);
    block.text(" ACK: ", 6);
    block.integer(user.acks, 0);
    block.text("\n", 1);
    block.string(margin, 0);
    block.text("  Durata totale conn.: ", 23);
    block.integer(user.connect_minutes, -5);
    block.text(" Minuti,  Numero cnx: ", 22);
    block.integer(user.connections, -4);
    block.text(" Bps teorici: ", 14);
    block.integer(bps_estimate(user.sent_bytes + user.received_bytes, user.connect_minutes), 0);
    block.text("\n", 1);
    block.string(margin, 0);
    block.text("\n", 1);
    block.string(margin, 0);
    if (drain) {
      block.flush();
      drain_some();
    }
  }
  block.flush();

  appendf(out, "%s\n%s\n%s", prefix.c_str(), prefix.c_str(), prefix.c_str());
}

}  // namespace morvek
