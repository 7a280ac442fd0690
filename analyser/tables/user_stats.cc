#include "tables/user_stats.h"

#include <cstring>
#include <new>

#include "edge/prefetch.h"
#include "tables/list_growth.h"
#include "tables/table_keys.h"

namespace morvek {

using edge::equal_ignoring_case;
using edge::fold_ascii;
using edge::folded;

namespace {

uint64_t mix_key(uint64_t call, int32_t port) {
  uint64_t value = call * 0x9E3779B97F4A7C15ull + static_cast<uint32_t>(port);
  value ^= value >> 32;
  return value * 0xD6E8FEB86659FD93ull >> 16;
}

constexpr int64_t max_connect_minutes = 99999;

// What one event of a kind counts in a record: a counter, a byte total
// that takes the event's size, whether the line's class counts too. 'c' and
// 'b' count none of them here (connections and connected time have their
// own rules) but are counted events all the same.
struct kind_effect {
  bool counted = false;
  int32_t user_record::*count = nullptr;
  int64_t user_record::*bytes = nullptr;
  bool by_class = false;
};

struct kind_effects {
  kind_effect of[256];

  constexpr kind_effects() : of() {
    auto set = [this](char kind, int32_t user_record::*count, int64_t user_record::*bytes,
                      bool by_class) {
      of[static_cast<unsigned char>(kind)] = kind_effect{true, count, bytes, by_class};
    };
    set('c', nullptr, nullptr, false);
    set('b', nullptr, nullptr, false);
    for (char received : {'<', 'W', 'X'})
      set(received, &user_record::received_count, &user_record::received_bytes, true);
    for (char sent : {'>', 'F'}) set(sent, &user_record::sent_count, &user_record::sent_bytes, false);
    set('S', &user_record::written_count, &user_record::written_bytes, false);
    set('R', &user_record::read_count, nullptr, false);
    set('A', &user_record::killed_count, nullptr, false);
    set('K', &user_record::killed_count, nullptr, false);
    set('N', &user_record::duplicates, nullptr, false);
    set('J', &user_record::rejected, nullptr, false);
    set('H', &user_record::held, nullptr, false);
    set('U', &user_record::yapp_uploads, nullptr, false);
    set('D', &user_record::yapp_downloads, nullptr, false);
  }
};

constexpr kind_effects effects;

inline const kind_effect& effect_of(char kind) {
  return effects.of[static_cast<unsigned char>(kind)];
}

inline bool is_counted_kind(char kind) { return effect_of(kind).counted; }

// The counters that one event of `kind` adds to, as the table above says:
// no branch on the kind for each event.
inline void add_event(user_record& record, const message_details& message, char kind,
                      int32_t size) {
  const kind_effect& effect = effect_of(kind);
  if (effect.count != nullptr) ++(record.*effect.count);
  if (effect.bytes != nullptr) record.*effect.bytes += size;
  // The line's class; the message parser sets at most one flag.
  if (effect.by_class) {
    if (message.ack_flag) ++record.acks;
    else if (message.bulletin_flag) ++record.bulletins;
    else if (message.private_flag) ++record.privates;
  }
}

// A disconnection adds the minutes since the latest connection. The stamp
// counts every month as 30 days, so the difference can be negative across
// the end of a long month; a total that leaves 0..99999 is dropped. The
// connection stamp stays, so a second disconnection counts the same
// connection again. Worked in 64 bits: no stamp difference can overflow.
inline void account_connection_time(user_record& record, int32_t current_minute) {
  const int64_t total = int64_t{record.connect_minutes} +
                        (int64_t{current_minute} - record.last_connect);
  int64_t minutes = total > 0 ? total : record.connect_minutes;
  if (minutes > max_connect_minutes || minutes < 0) minutes = 0;
  record.connect_minutes = static_cast<int32_t>(minutes);
}

// Enters the station in the first free slot of over_limit_calls once its
// download attempts pass the limit; each callsign once, whatever the port.
// True when no later event of the station can change the slots: they hold
// its callsign, or every one of them is taken.
inline bool check_attempt_limit(statistics_tables& tables, const settings& config,
                                const user_record& record) {
  if (record.yapp_downloads <= config.attempt_limit) return false;
  // Slots fill from the first and are never cleared, so the index holds
  // exactly the slots in use.
  const std::size_t used = tables.over_limit_index.size();
  if (used >= tables.over_limit_calls.size()) return true;
  auto inserted = tables.over_limit_index.try_emplace(folded(record.callsign), used);
  if (inserted.second) tables.over_limit_calls[used] = record.callsign;
  return true;
}

}  // namespace

namespace {

// Counts an event on an existing record: inline in the cached path, which
// nearly every event takes.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline void count_event(statistics_tables& tables, const settings& config,
                        const message_details& message, int32_t current_minute,
                        std::size_t position, char kind, int32_t size, user_entry_cache* cache) {
  user_record& record = tables.user_list[position];
  switch (kind) {
    case 'b':
      account_connection_time(record, current_minute);
      return;
    case 'c':
      ++record.connections;
      if (record.last_connect < current_minute) record.last_connect = current_minute;
      break;
    default:
      add_event(record, message, kind, size);
  }
  // Below the limit the check changes nothing, and so it does once the
  // callsign is entered: the busiest stations pass the limit early, and
  // every event of theirs would look it up again.
  if (record.yapp_downloads <= config.attempt_limit) return;
  if (cache != nullptr && cache->entered(position)) return;
  if (check_attempt_limit(tables, config, record) && cache != nullptr) cache->set_entered(position);
}

// An event whose entry the cache does not know yet (or without a cache):
// the record is found or made from the entry's station.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
void update_user_stats_at(statistics_tables& tables, const settings& config,
                          const message_details& message, int32_t current_minute,
                          std::string_view entry, char kind, int32_t size,
                          user_entry_cache* cache) {
  std::size_t position;
  station_entry station;
  if (!scan_station_entry(entry, station)) return;

  bool found;
  if (cache != nullptr) {
    found = cache->find_station(tables, station.callsign, station.port, position);
  } else {
    // A scan through the cache leaves user_index behind; it holds the
    // records of the list up to some point, and is brought in step here.
    for (std::size_t i = tables.user_index.size(); i < tables.user_list.size(); ++i)
      tables.user_index.emplace(user_key(tables.user_list[i].callsign, tables.user_list[i].port),
                                i);
    // One lookup that also makes the index entry of a new record.
    auto in_index = tables.user_index.try_emplace(user_key(station.callsign, station.port),
                                                  tables.user_list.size());
    found = !in_index.second;
    position = in_index.first->second;
  }
  if (!found) {
    // A station's first event makes its record, which counts as one
    // connection whatever the event was.
    user_record record;
    record.callsign = station.callsign;
    record.port = station.port;
    record.connections = 1;
    add_event(record, message, kind, size);
    record.last_connect = current_minute > 0 ? current_minute : 0;
    if (tables.user_list.size() == tables.user_list.capacity()) make_room(tables.user_list);
    tables.user_list.push_back(std::move(record));
    if (cache != nullptr) {
      cache->add_station(tables);
      cache->remember(entry, tables.user_list.size() - 1);
    }
    return;
  }
  if (cache != nullptr) cache->remember(entry, position);
  count_event(tables, config, message, current_minute, position, kind, size, cache);
}

}  // namespace

void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size) {
  if (!is_counted_kind(kind)) return;
  update_user_stats_at(tables, config, message, current_minute, entry, kind, size, nullptr);
}

void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size, user_entry_cache& cache) {
  if (!is_counted_kind(kind)) return;
  // Nearly every event: a station whose entry the cache knows.
  std::size_t position;
  if (cache.find(entry, position)) {
    count_event(tables, config, message, current_minute, position, kind, size, &cache);
    return;
  }
  update_user_stats_at(tables, config, message, current_minute, entry, kind, size, &cache);
}

bool user_entry_cache::packed_call(std::string_view callsign, uint64_t& call) {
  // At most 8 bytes and no NUL (a scanned callsign has 1 to 6 letters,
  // digits and blanks): no two callsigns give the same number, and none 0.
  if (callsign.empty() || callsign.size() > sizeof call) return false;
  call = 0;
  for (char c : callsign) {
    if (c == '\0') return false;
    call = call << 8 | static_cast<unsigned char>(fold_ascii(c));
  }
  return true;
}

void user_entry_cache::grow() {
  std::vector<station_slot> old(stations_.size() * 2);
  old.swap(stations_);
  station_count_ = 0;
  for (const station_slot& slot : old)
    if (slot.position != free_slot) insert(slot.hash, slot.position);
  // The filter at the table's new size, of the stations in it and of those
  // pending.
  filter_.assign(stations_.size() / 16, 0);
  for (const station_slot& slot : stations_)
    if (slot.position != free_slot) filter_[filter_word(slot.hash)] |= filter_bits(slot.hash);
  for (std::size_t k = 0; k < pending_count_; ++k)
    filter_[filter_word(pending_[k].hash)] |= filter_bits(pending_[k].hash);
}

void user_entry_cache::insert(uint32_t hash, std::size_t position) {
  const std::size_t mask = stations_.size() - 1;
  std::size_t i = hash & mask;
  while (stations_[i].position != free_slot) i = (i + 1) & mask;
  stations_[i] = station_slot{hash, static_cast<uint32_t>(position)};
  ++station_count_;
}

void user_entry_cache::add(uint32_t hash, uint32_t position) {
  filter_[filter_word(hash)] |= filter_bits(hash);
  pending_[pending_count_++] = station_slot{hash, position};
  if (pending_count_ == pending_room) enter_pending();
}

void user_entry_cache::enter_pending() {
  // At most half the slots taken, as before each of them enters; then
  // their slots asked for, and the stations entered in the order they came.
  while ((station_count_ + pending_count_) * 2 > stations_.size()) grow();
  const std::size_t mask = stations_.size() - 1;
  for (std::size_t k = 0; k < pending_count_; ++k)
    edge::prefetch_for_write(&stations_[pending_[k].hash & mask]);
  for (std::size_t k = 0; k < pending_count_; ++k) insert(pending_[k].hash, pending_[k].position);
  pending_count_ = 0;
}

void user_entry_cache::learn(const statistics_tables& tables) {
  for (; known_ < tables.user_list.size(); ++known_) {
    const user_record& record = tables.user_list[known_];
    uint64_t call;
    // A callsign that does not pack is no scanned callsign: no lookup asks
    // for it; nor does a position the slots cannot hold.
    if (known_ < free_slot && packed_call(record.callsign, call))
      add(static_cast<uint32_t>(mix_key(call, record.port)), static_cast<uint32_t>(known_));
  }
}

bool user_entry_cache::find_station(const statistics_tables& tables, std::string_view callsign,
                                    int32_t port, std::size_t& position) {
  learn(tables);
  uint64_t call;
  if (!packed_call(callsign, call)) {
    // Not from a channel entry; a walk finds it all the same.
    for (std::size_t i = 0; i < tables.user_list.size(); ++i)
      if (tables.user_list[i].port == port &&
          equal_ignoring_case(tables.user_list[i].callsign, callsign)) {
        position = i;
        return true;
      }
    return false;
  }
  const uint32_t hash = static_cast<uint32_t>(mix_key(call, port));
  const uint64_t bits = filter_bits(hash);
  // None of the station's bits: neither in the table nor pending.
  if ((filter_[filter_word(hash)] & bits) != bits) return false;
  const auto is_station = [&](uint32_t at) {
    const user_record& record = tables.user_list[at];
    uint64_t record_call;
    return record.port == port && packed_call(record.callsign, record_call) && record_call == call;
  };
  // The table first, then the stations pending, all of them later records.
  const std::size_t mask = stations_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const station_slot& slot = stations_[i];
    if (slot.position == free_slot) break;
    if (slot.hash == hash && is_station(slot.position)) {
      position = slot.position;
      return true;
    }
  }
  for (std::size_t k = 0; k < pending_count_; ++k)
    if (pending_[k].hash == hash && is_station(pending_[k].position)) {
      position = pending_[k].position;
      return true;
    }
  return false;
}

void user_entry_cache::add_station(const statistics_tables& tables) { learn(tables); }

namespace {

// Both cache lines of a record.
inline void ask_for_record(const statistics_tables& tables, std::size_t position) {
  if (position >= tables.user_list.size()) return;
  const char* record = reinterpret_cast<const char*>(&tables.user_list[position]);
  edge::prefetch(record);
  edge::prefetch(record + sizeof(user_record) - 1);
}

}  // namespace

user_entry_cache::look_ahead user_entry_cache::ask_for_entry(const statistics_tables&,
                                                             std::string_view entry) const {
  // The entry's slot is asked for, not read: read here, it would be the
  // wait this is meant to hide.
  look_ahead ahead;
  uint64_t text;
  if (packed(entry, text)) edge::prefetch(&slots_[slot_of(text, entry.size())]);
  station_entry station;
  uint64_t call;
  if (!scan_station_entry(entry, station) || !packed_call(station.callsign, call)) return ahead;
  ahead.hash = static_cast<uint32_t>(mix_key(call, station.port));
  ahead.station = true;
  edge::prefetch(&filter_[filter_word(ahead.hash)]);
  edge::prefetch(&stations_[ahead.hash & (stations_.size() - 1)]);
  return ahead;
}

void user_entry_cache::ask_for_station(const statistics_tables& tables, look_ahead ahead) const {
  if (!ahead.station) return;
  const uint64_t bits = filter_bits(ahead.hash);
  // A new station: its record will be made at the end of the list.
  if ((filter_[filter_word(ahead.hash)] & bits) != bits) return;
  // The first slots of its run, on the line asked for.
  const std::size_t mask = stations_.size() - 1;
  std::size_t i = ahead.hash & mask;
  for (int probe = 0; probe < 4; ++probe, i = (i + 1) & mask) {
    const station_slot& slot = stations_[i];
    if (slot.position == free_slot) return;
    if (slot.hash == ahead.hash) {
      ask_for_record(tables, slot.position);
      return;
    }
  }
}

void user_entry_cache::set_entered(std::size_t position) {
  if (position >= entered_.size()) entered_.resize(position + 1);
  entered_[position] = true;
}

void user_entry_cache::remember(std::string_view entry, std::size_t position) {
  uint64_t text;
  if (!packed(entry, text) || position > UINT32_MAX) return;
  slot& s = slots_[slot_of(text, entry.size())];
  s.text = text;
  s.size = static_cast<uint32_t>(entry.size());
  s.position = static_cast<uint32_t>(position);
}

}  // namespace morvek
