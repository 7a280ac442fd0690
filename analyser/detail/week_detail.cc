/*
 * Keeps what the statistics tables do not: each station's commands by kind, its forwarding
 * sessions with their time and bytes, and a diary of connections and forwarded messages by day and
 * hour. During the scan the counter gathers lines by channel and hands them to a station's row
 * only when a different station connects there. A station's commands are therefore the sum of its
 * row, the channels still holding it and its record in the tables; its sessions come from the
 * first two. The readers add these up without changing anything, so no final settling is needed.
 */
#include "detail/week_detail.h"

#include <algorithm>

#include "scan/log_line.h"
#include "tables/table_keys.h"
#include "edge/prefetch.h"

namespace morvek {

namespace {

// Indexed by the month itself, so entry 0 is only filler. Both tables are for a common year; the
// leap day is added where they are used.
constexpr int32_t days_before_month[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month is checked first because it indexes the table of days. Seconds_of_year relies on a
// time that has passed here.
bool valid_time(const log_time& t, bool leap_year) {
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const int32_t days = month_days[t.month] + (t.month == 2 && leap_year ? 1 : 0);
  return t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

// Counts from 0 at midnight of 1 January. For 1 March of a leap year the day is 59 + 1 + 1 - 1 =
// 60, so the result is 60 * 86400 = 5184000.
int64_t seconds_of_year(const log_time& t, bool leap_year) {
  const int64_t day =
      days_before_month[t.month] + (t.month > 2 && leap_year ? 1 : 0) + t.day - 1;
  return day * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Whether yesterday's year ("%y", 2000 to 2099) is a leap year.
bool leap_year_of(const std::string& yy) {
  // Anything but two digits counts as a common year, and 29 February is then no valid time.
  // Dividing by 4 is enough, since 2000 was a leap year too.
  if (yy.size() != 2 || yy[0] < '0' || yy[0] > '9' || yy[1] < '0' || yy[1] > '9') return false;
  return ((yy[0] - '0') * 10 + (yy[1] - '0')) % 4 == 0;
}

log_time time_of(const log_fields& fields) {
  return {fields.month, fields.day, fields.hour, fields.minute, fields.second};
}


// The hour is used as an index into the diary's arrays, so callers ask this first.
bool valid_hour(int32_t hour) { return hour >= 0 && hour < diary_hours; }

void add_counts(station_commands& to, const station_commands& from) {
  for (std::size_t kind = 0; kind < to.counts.size(); ++kind) to.counts[kind] += from.counts[kind];
}

void add_sessions(forward_sessions& to, const forward_sessions& from) {
  to.sessions += from.sessions;
  to.seconds += from.seconds;
  to.bytes += from.bytes;
}

bool nothing_in(const channel_commands& lines) {
  // Or-ing leaves zero only when every count is zero. The seconds and bytes need no look, because
  // they grow only together with the number of sessions.
  int32_t any = lines.sessions.sessions;
  for (int32_t count : lines.counts.counts) any |= count;
  return any == 0;
}

// The row of the record at `position`, or null.
const station_detail* row_of(const week_detail& detail, std::size_t position) {
  // station_rows holds the row's index plus one, with 0 for no row, and may be shorter than the
  // table of users. The pointer lasts only until a new row is added to `stations`.
  if (position >= detail.station_rows.size() || detail.station_rows[position] == 0) return nullptr;
  return &detail.stations[detail.station_rows[position] - 1];
}

// Hands what a channel's lines did to the station they belonged to.
void settle_channel(week_detail& detail, channel_commands& lines, std::size_t records) {
  // A channel with nothing to hand over makes no row, so stations without such lines take no
  // space.
  if (lines.station < 0 || nothing_in(lines)) return;
  const std::size_t station = static_cast<std::size_t>(lines.station);
  // Grows to the number of records at once, so that the stations after this one seldom need
  // another resize.
  if (detail.station_rows.size() <= station)
    detail.station_rows.resize(std::max(station + 1, records));
  uint32_t& position = detail.station_rows[station];
  if (position == 0) {
    detail.stations.emplace_back();
    // The size after adding is the new row's index plus one, the form that row_of expects.
    position = static_cast<uint32_t>(detail.stations.size());
  }
  station_detail& row = detail.stations[position - 1];
  add_counts(row.commands, lines.counts);
  add_sessions(row.sessions, lines.sessions);
  // Emptied after the handover; otherwise the next settling, or a reader that adds row and
  // channel, would count the lines twice.
  lines.counts = station_commands{};
  lines.sessions = forward_sessions{};
}

// What the statistics tables count of a record, by the kinds of command.
void add_table_counts(station_commands& commands, const user_record& user) {
  // Adds to what is already there, so it must run once for each result, on a copy and not on the
  // stored row.
  auto add = [&commands](command_kind kind, int64_t count) {
    commands.counts[static_cast<std::size_t>(kind)] += static_cast<int32_t>(count);
  };
  add(command_kind::read, user.read_count);
  add(command_kind::send, user.written_count);
  add(command_kind::kill, user.killed_count);
  add(command_kind::download, user.yapp_downloads);
  add(command_kind::upload, user.yapp_uploads);
  // Refused, held and duplicate messages are forwarding work as well. The first term is widened so
  // that the sum is taken in 64 bits.
  add(command_kind::forward, int64_t{user.sent_count} + user.received_count + user.duplicates +
                                 user.rejected + user.held);
}

}  // namespace

// Goes through every channel, since the same station may still be held by several. A position
// without row, channel or record gives zeros.
station_commands station_commands_of(const week_detail& detail, const statistics_tables& tables,
                                     std::size_t position) {
  station_commands commands;
  if (const station_detail* row = row_of(detail, position)) commands = row->commands;
  for (const channel_commands& channel : detail.channels)
    if (channel.station >= 0 && static_cast<std::size_t>(channel.station) == position)
      add_counts(commands, channel.counts);
  if (position < tables.user_list.size()) add_table_counts(commands, tables.user_list[position]);
  return commands;
}

// Gives for every record what station_commands_of gives for one, but with a single pass over the
// channels.
std::vector<station_commands> all_station_commands(const week_detail& detail,
                                                   const statistics_tables& tables) {
  std::vector<station_commands> all(tables.user_list.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    if (const station_detail* row = row_of(detail, i)) all[i] = row->commands;
  for (const channel_commands& channel : detail.channels)
    if (channel.station >= 0 && static_cast<std::size_t>(channel.station) < all.size())
      add_counts(all[static_cast<std::size_t>(channel.station)], channel.counts);
  for (std::size_t i = 0; i < all.size(); ++i) add_table_counts(all[i], tables.user_list[i]);
  return all;
}

// Takes no tables: the sessions live only in the rows and the channels.
forward_sessions sessions_of(const week_detail& detail, std::size_t position) {
  forward_sessions sessions;
  if (const station_detail* row = row_of(detail, position)) sessions = row->sessions;
  for (const channel_commands& channel : detail.channels)
    if (channel.station >= 0 && static_cast<std::size_t>(channel.station) == position)
      add_sessions(sessions, channel.sessions);
  return sessions;
}

// Sorts the channels by station once, so that each later question is a binary search. It keeps
// references and pointers, so the detail and the tables must outlive it, and it must be built
// after the scan: a channel passing to another station later would still be filed under the old
// one.
station_detail_reader::station_detail_reader(const week_detail& detail,
                                             const statistics_tables& tables)
    : detail_(detail), tables_(tables) {
  for (const channel_commands& channel : detail.channels)
    if (channel.station >= 0) channels_.emplace_back(static_cast<std::size_t>(channel.station), &channel);
  // Stable: a station's channels in their order, as the plain ways add them.
  std::stable_sort(channels_.begin(), channels_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

// With channels sorted under stations 4, 7 and 7, position 7 starts at the second entry and adds
// two channels; position 5 stops there at once and adds none.
station_commands station_detail_reader::commands(std::size_t position) const {
  station_commands commands;
  if (const station_detail* row = row_of(detail_, position)) commands = row->commands;
  auto it = std::lower_bound(channels_.begin(), channels_.end(), position,
                             [](const auto& entry, std::size_t p) { return entry.first < p; });
  for (; it != channels_.end() && it->first == position; ++it) add_counts(commands, it->second->counts);
  if (position < tables_.user_list.size()) add_table_counts(commands, tables_.user_list[position]);
  return commands;
}

// The same search as for the commands, without a share from the tables.
forward_sessions station_detail_reader::sessions(std::size_t position) const {
  forward_sessions sessions;
  if (const station_detail* row = row_of(detail_, position)) sessions = row->sessions;
  auto it = std::lower_bound(channels_.begin(), channels_.end(), position,
                             [](const auto& entry, std::size_t p) { return entry.first < p; });
  for (; it != channels_.end() && it->first == position; ++it)
    add_sessions(sessions, it->second->sessions);
  return sessions;
}

// Gives pointers into the diary, which stay good only until a day is added to it.
std::vector<const diary_day*> diary_days(const week_detail& detail) {
  bool december = false;
  for (const diary_day& day : detail.diary) december = december || day.month == 12;
  // A week that goes from December into January: the first half of the year
  // comes after December.
  auto order = [december](const diary_day* day) {
    // The factor 32 is above any day, so two dates never share a key. 31 December gives 415; 1
    // January would give 33, but beside a December day it counts as month 13 and gives 417.
    return (december && day->month <= 6 ? day->month + 12 : day->month) * 32 + day->day;
  };
  std::vector<const diary_day*> days;
  days.reserve(detail.diary.size());
  for (const diary_day& day : detail.diary) days.push_back(&day);
  std::sort(days.begin(), days.end(),
            [&order](const diary_day* a, const diary_day* b) { return order(a) < order(b); });
  return days;
}

// Gives -1 when either time is invalid or the end lies before the start. From 31 December 23:59:50
// to 1 January 00:00:10 the end is moved on by a whole year, and the result is 20.
int64_t seconds_between(const log_time& from, const log_time& to, bool leap_year) {
  if (!valid_time(from, leap_year) || !valid_time(to, leap_year)) return -1;
  int64_t end = seconds_of_year(to, leap_year);
  const int64_t start = seconds_of_year(from, leap_year);
  // Into the next year: December's days are the last 31 of its year, so the
  // length of that year does not count.
  if (from.month == 12 && to.month == 1) end += seconds_of_year({12, 31, 0, 0, 0}, leap_year) + 86400;
  return end >= start ? end - start : -1;
}

void detail_counter::other_line(const log_fields& fields) {
  const std::string_view code = fields.code;
  // Later steps read the second letter, so shorter codes stop here.
  if (code.size() < 2) return;
  command_kind kind = command_kind::other;
  // The first letter decides whether the line is a station's command at all. Within D, M and Y a
  // code without a kind of its own still counts as `other`.
  switch (code[0]) {
    case 'D':
      if (code.size() == 3) kind = command_kind::file_server;  // DCD, DXG
      break;
    case 'M':
      if (code[1] == 'L') kind = command_kind::list;
      break;
    case 'Y':
      // Left out here because add_table_counts adds these transfers from the record; counting them
      // now would double them.
      if (code == "YD" || code == "YU") return;  // the tables' YAPP transfers
      break;
    default:
      return;  // no station's command: the BBS's own lines
  }
  count_command(fields.channel, kind);
}

// Finds or makes the row of a day. Log lines mostly follow each other within a day, so the last
// row found is remembered. The day is checked only against 31, whatever the month; outside the
// ranges the result is null and the remembered row stays.
diary_day* detail_counter::diary_row(int32_t month, int32_t day) {
  if (month != row_month_ || day != row_day_) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
    // The key month * 32 + day runs from 33 to 415 and is different for each date. The entry holds
    // index plus one, 0 meaning that the day has no row yet.
    uint32_t& row = detail_.diary_rows[static_cast<std::size_t>(month * 32 + day)];
    if (row == 0) {
      diary_day added;
      added.month = month;
      added.day = day;
      detail_.diary.push_back(added);
      row = static_cast<uint32_t>(detail_.diary.size());
    }
    row_month_ = month;
    row_day_ = day;
    // Kept as an index, not a pointer, because the diary may move in memory when it grows.
    row_ = row - 1;
  }
  return &detail_.diary[row_];
}

void detail_counter::connection(const log_fields& fields, bool counted) {
  std::string_view entry;
  // A channel outside the table leaves the entry empty, and the overload below deals with it.
  if (fields.channel >= 0 && fields.channel < channel_count)
    entry = state_.scan.channel_table[static_cast<std::size_t>(fields.channel)];
  connection(fields, counted, entry);
}

void detail_counter::connection(const log_fields& fields, bool counted, std::string_view entry) {
  channel_state* channel = channel_of(fields.channel);
  if (!counted) {
    // The statistics tables keep the channel's station; its session is over.
    if (channel != nullptr) channel->open = false;
    return;
  }
  // The diary comes before the test of the channel, so a connection on a channel without state
  // still counts in its hour.
  if (valid_hour(fields.hour)) {
    if (diary_day* day = diary_row(fields.month, fields.day))
      ++day->connections[static_cast<std::size_t>(fields.hour)];
  }
  if (channel == nullptr) return;
  // The record the connection counted in: the cache has just been told the
  // entry's, unless the entry was too long for it.
  std::size_t position;
  station_entry station;
  // Stays -1 when no record is found; the channel then belongs to no station, and its
  // disconnection adds no session.
  int64_t now = -1;
  if (users_.find(entry, position) ||
      (scan_station_entry(entry, station) &&
       users_.find_station(state_.tables, station.callsign, station.port, position)))
    now = static_cast<int64_t>(position);
  channel_commands& lines = detail_.channels[static_cast<std::size_t>(fields.channel)];
  // The old station must be settled before the channel takes the new one, or its lines would go to
  // the newcomer. A station that comes back to the same channel simply goes on adding.
  if (now != lines.station) {
    settle_channel(detail_, lines, state_.tables.user_list.size());
    lines.station = now;
  }
  // A session starts as not forwarding, with no bytes; other_message changes that when a
  // forwarding line comes.
  channel->open = true;
  channel->forwarded = false;
  channel->start = time_of(fields);
  channel->bytes = 0;
}

void detail_counter::disconnection(const log_fields& fields) {
  channel_state* channel = channel_of(fields.channel);
  // Without an open, counted connection there is nothing to end, so a second disconnection in a
  // row counts nothing.
  if (channel == nullptr || !channel->open) return;
  channel->open = false;
  const int64_t station = detail_.channels[static_cast<std::size_t>(fields.channel)].station;
  // The next connection on the channel will most often hand its lines to
  // this station: its row is asked for now, lines ahead of that.
  if (station >= 0)
    if (const station_detail* row = row_of(detail_, static_cast<std::size_t>(station)))
      edge::prefetch_for_write(row);
  // Only sessions in which a forwarding line was seen are counted, and only for a known station.
  if (!channel->forwarded || station < 0) return;
  const int64_t seconds =
      seconds_between(channel->start, time_of(fields), leap_year_of(state_.options.yesterday_yy));
  // A session whose time cannot be worked out is dropped whole, its bytes included, so that the
  // three sums keep covering the same sessions.
  if (seconds < 0) return;
  forward_sessions& sessions = detail_.channels[static_cast<std::size_t>(fields.channel)].sessions;
  ++sessions.sessions;
  sessions.seconds += seconds;
  sessions.bytes += channel->bytes;
}

// Reads the second letter unchecked, so the caller must pass a code of at least two characters.
// Listing and unknown codes count as commands and leave at once; the rest is forwarding.
void detail_counter::other_message(const log_fields& fields, int32_t message_size) {
  bool sent = false, received = false;
  switch (fields.code[1]) {
    case 'L':
      count_command(fields.channel, command_kind::list);
      return;
    case '>': case 'F': sent = true; break;
    case '<': case 'W': case 'X': received = true; break;
    case 'N': case 'J': case 'H': break;  // refused: forwarding all the same
    default:
      count_command(fields.channel, command_kind::other);
      return;
  }
  // The tables count the forwarded message among the station's commands.
  if ((sent || received) && valid_hour(fields.hour)) {
    if (diary_day* day = diary_row(fields.month, fields.day)) {
      // `sent` and `received` exclude each other, so one flag is enough to choose the array.
      auto& hours = sent ? day->forward_sent : day->forward_received;
      ++hours[static_cast<std::size_t>(fields.hour)];
    }
  }
  channel_state* channel = channel_of(fields.channel);
  if (channel != nullptr && channel->open) {
    // A refused message marks the session as forwarding but adds no bytes; a session of refusals
    // alone is thus counted with its time and 0 bytes.
    channel->forwarded = true;
    if (sent || received) channel->bytes += message_size;
  }
}

}  // namespace morvek
