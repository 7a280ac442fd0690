// Per-station statistics: one user_record per (callsign, port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "state.h"

namespace morvek {

// Counts one event of the station named by a channel_table `entry`
// ("%-6s %d"). `kind` is 'c' (connection), 'b' (disconnection), 'D', 'U' or
// the message kind; `message` holds the class of the current line and
// `current_minute` its minute stamp.
void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size);

// Remembers which record of user_list the channel_table entries of the scan
// name, so that the many events of one connection find their record without
// reading the entry and hashing its key again. Records never move or go
// away, so a remembered position holds for the whole run. Entries of up to
// 8 characters are remembered ("%-6s %d" of a callsign and a port digit);
// others are looked up every time. It also knows the records whose callsign
// over_limit_calls holds already, which then need no look at it.
//
// Behind the entries it keeps its own index of the records by station, the
// folded callsign packed into a number with the port, which takes a new
// station without an allocation; user_index is then left behind, and
// brought in step by the plain update_user_stats if that is ever called.
class user_entry_cache {
 public:
  bool find(std::string_view entry, std::size_t& position) const {
    uint64_t text;
    if (!packed(entry, text)) return false;
    const slot& s = slots_[slot_of(text, entry.size())];
    if (s.size != entry.size() || s.text != text) return false;
    position = s.position;
    return true;
  }
  void remember(std::string_view entry, std::size_t position);
  bool entered(std::size_t position) const {
    return position < entered_.size() && entered_[position];
  }
  void set_entered(std::size_t position);

  // The record of a station, or false when there is none yet. Records that
  // someone else added to the list since are learnt first.
  bool find_station(const statistics_tables& tables, std::string_view callsign, int32_t port,
                    std::size_t& position);
  // A record just added at the end of the list.
  void add_station(const statistics_tables& tables);

  // A reader that holds the events of many lines asks, some events ahead,
  // for what counting an event of `entry` will read, so that the waits for
  // memory of several events overlap (half a million stations: the filter,
  // the slots and the records are all far). Neither step changes anything:
  // the first asks for the entry's slot and the station's filter word and
  // slot, and hands the station's hash on; the
  // second, a few events later, reads them and asks for the record. The
  // table may have grown in between: then it asks for the wrong line.
  struct look_ahead {
    uint32_t hash = 0;
    bool station = false;  // the second step has something to do
  };
  look_ahead ask_for_entry(const statistics_tables& tables, std::string_view entry) const;
  void ask_for_station(const statistics_tables& tables, look_ahead ahead) const;

 private:
  // Eight bytes a slot rather than the callsign, port and position (16):
  // the table of half a million stations is 8 MiB smaller. A slot keeps the
  // low 32 bits of the key's hash, which place it and sort out nearly every
  // other station; the record itself confirms a match (it is read next in
  // any case).
  static constexpr uint32_t free_slot = UINT32_MAX;
  struct station_slot {
    uint32_t hash = 0;
    uint32_t position = free_slot;  // free_slot: a free slot
  };
  static bool packed_call(std::string_view callsign, uint64_t& call);
  void learn(const statistics_tables& tables);
  void insert(uint32_t hash, std::size_t position);
  // A station's first event looks for it in vain, and a slot of a large
  // table is a wait for memory each time (half a million stations: 8 MiB of
  // slots). A filter of a few bits for each station, held in the nearer
  // caches, tells nearly every new station from those in the table without
  // a look at it; a new station then goes into a short list of those still
  // to enter, which enter together, their slots asked for early, so that
  // their waits overlap.
  void add(uint32_t hash, uint32_t position);
  void enter_pending();
  std::size_t filter_word(uint32_t hash) const {
    return static_cast<std::size_t>((uint64_t{hash} * 0xD6E8FEB86659FD93ull) >> 32) &
           (filter_.size() - 1);
  }
  static uint64_t filter_bits(uint32_t hash) {
    const uint64_t mixed = uint64_t{hash} * 0x9E3779B97F4A7C15ull;
    return uint64_t{1} << (mixed >> 58) | uint64_t{1} << ((mixed >> 52) & 63);
  }
  void grow();
  std::vector<station_slot> stations_ = std::vector<station_slot>(1024);
  std::size_t station_count_ = 0;
  std::size_t known_ = 0;  // the records of user_list that stations_ and pending_ know
  // Four bits for each slot of stations_: eight for each station at most.
  std::vector<uint64_t> filter_ = std::vector<uint64_t>(1024 / 16);
  static constexpr std::size_t pending_room = 16;
  station_slot pending_[pending_room];
  std::size_t pending_count_ = 0;

  struct slot {
    uint64_t text = 0;  // the entry's bytes
    uint32_t size = 0;  // 0: a free slot
    uint32_t position = 0;
  };
  static constexpr std::size_t slot_bits = 14;
  static bool packed(std::string_view entry, uint64_t& text) {
    if (entry.size() == sizeof text) {  // "%-6s %d": nearly every entry
      std::memcpy(&text, entry.data(), sizeof text);
      return true;
    }
    if (entry.empty() || entry.size() > sizeof text) return false;
    text = 0;
    std::memcpy(&text, entry.data(), entry.size());
    return true;
  }
  static std::size_t slot_of(uint64_t text, std::size_t size) {
    return static_cast<std::size_t>(((text + size) * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits));
  }
  // Room for the entries of thousands of stations: each one's first event
  // is then the only one that reads its entry and hashes its key.
  std::vector<slot> slots_ = std::vector<slot>(std::size_t{1} << slot_bits);
  std::vector<bool> entered_;  // by position in user_list
};

// update_user_stats with `cache` in front of the table's index.
void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size, user_entry_cache& cache);

}  // namespace morvek
