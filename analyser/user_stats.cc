#include "user_stats.h"

#include "table_keys.h"

namespace morvek {

namespace {

constexpr int64_t max_connect_minutes = 99999;

bool is_counted_kind(char kind) {
  switch (kind) {
    case 'c': case 'b':
    case '<': case 'W': case 'X':
    case '>': case 'F':
    case 'S': case 'R': case 'A': case 'K':
    case 'N': case 'J': case 'H': case 'U': case 'D':
      return true;
    default:
      return false;
  }
}

// The counters that one event of `kind` adds to; 'c' and 'b' add to none
// here (connections and connected time have their own rules).
void add_event(user_record& record, const message_details& message, char kind,
               int32_t size) {
  switch (kind) {
    case '<': case 'W': case 'X':
      ++record.received_count;
      record.received_bytes += size;
      // The line's class; the message parser sets at most one flag.
      if (message.ack_flag) ++record.acks;
      else if (message.bulletin_flag) ++record.bulletins;
      else if (message.private_flag) ++record.privates;
      break;
    case '>': case 'F':
      ++record.sent_count;
      record.sent_bytes += size;
      break;
    case 'S':
      ++record.written_count;
      record.written_bytes += size;
      break;
    case 'R': ++record.read_count; break;
    case 'A': case 'K': ++record.killed_count; break;
    case 'N': ++record.duplicates; break;
    case 'J': ++record.rejected; break;
    case 'H': ++record.held; break;
    case 'U': ++record.yapp_uploads; break;
    case 'D': ++record.yapp_downloads; break;
    default: break;
  }
}

// A disconnection adds the minutes since the latest connection. The stamp
// counts every month as 30 days, so the difference can be negative across
// the end of a long month; a total that leaves 0..99999 is dropped. The
// connection stamp stays, so a second disconnection counts the same
// connection again. Worked in 64 bits: no stamp difference can overflow.
void account_connection_time(user_record& record, int32_t current_minute) {
  const int64_t total = int64_t{record.connect_minutes} +
                        (int64_t{current_minute} - record.last_connect);
  int64_t minutes = total > 0 ? total : record.connect_minutes;
  if (minutes > max_connect_minutes || minutes < 0) minutes = 0;
  record.connect_minutes = static_cast<int32_t>(minutes);
}

// Enters the station in the first free slot of over_limit_calls once its
// download attempts pass the limit; each callsign once, whatever the port.
void check_attempt_limit(statistics_tables& tables, const settings& config,
                         const user_record& record) {
  if (record.yapp_downloads <= config.attempt_limit) return;
  // Slots fill from the first and are never cleared, so the index holds
  // exactly the slots in use.
  const std::size_t used = tables.over_limit_index.size();
  if (used >= tables.over_limit_calls.size()) return;
  auto inserted = tables.over_limit_index.emplace(folded(record.callsign), used);
  if (inserted.second) tables.over_limit_calls[used] = record.callsign;
}

}  // namespace

void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size) {
  station_entry station;
  if (!scan_station_entry(entry, station)) return;
  if (!is_counted_kind(kind)) return;

  std::string key = user_key(station.callsign, station.port);
  auto found = tables.user_index.find(key);
  if (found == tables.user_index.end()) {
    // A station's first event makes its record, which counts as one
    // connection whatever the event was.
    user_record record;
    record.callsign = station.callsign;
    record.port = station.port;
    record.connections = 1;
    add_event(record, message, kind, size);
    record.last_connect = current_minute > 0 ? current_minute : 0;
    tables.user_list.push_back(std::move(record));
    tables.user_index.emplace(std::move(key), tables.user_list.size() - 1);
    return;
  }

  user_record& record = tables.user_list[found->second];
  if (kind == 'b') {
    account_connection_time(record, current_minute);
    return;
  }
  if (kind == 'c') {
    ++record.connections;
    if (record.last_connect < current_minute) record.last_connect = current_minute;
  }
  add_event(record, message, kind, size);
  check_attempt_limit(tables, config, record);
}

}  // namespace morvek
