#include "detail/week_detail.h"

#include <algorithm>

#include "scan/log_line.h"
#include "tables/table_keys.h"

namespace morvek {

namespace {

constexpr int32_t days_before_month[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool valid_time(const log_time& t, bool leap_year) {
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const int32_t days = month_days[t.month] + (t.month == 2 && leap_year ? 1 : 0);
  return t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
         t.second >= 0 && t.second < 60;
}

int64_t seconds_of_year(const log_time& t, bool leap_year) {
  const int64_t day =
      days_before_month[t.month] + (t.month > 2 && leap_year ? 1 : 0) + t.day - 1;
  return day * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Whether yesterday's year ("%y", 2000 to 2099) is a leap year.
bool leap_year_of(const std::string& yy) {
  if (yy.size() != 2 || yy[0] < '0' || yy[0] > '9' || yy[1] < '0' || yy[1] > '9') return false;
  return ((yy[0] - '0') * 10 + (yy[1] - '0')) % 4 == 0;
}

log_time time_of(const log_fields& fields) {
  return {fields.month, fields.day, fields.hour, fields.minute, fields.second};
}

diary_day* diary_row(week_detail& detail, int32_t month, int32_t day) {
  if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
  uint32_t& row = detail.diary_rows[static_cast<std::size_t>(month * 32 + day)];
  if (row == 0) {
    diary_day added;
    added.month = month;
    added.day = day;
    detail.diary.push_back(added);
    row = static_cast<uint32_t>(detail.diary.size());
  }
  return &detail.diary[row - 1];
}

bool valid_hour(int32_t hour) { return hour >= 0 && hour < diary_hours; }

}  // namespace

const station_commands* commands_of(const week_detail& detail, std::size_t position) {
  return position < detail.commands.size() ? &detail.commands[position] : nullptr;
}

const forward_sessions* sessions_of(const week_detail& detail, std::size_t position) {
  const auto found = detail.sessions.find(position);
  return found != detail.sessions.end() ? &found->second : nullptr;
}

std::vector<const diary_day*> diary_days(const week_detail& detail) {
  bool december = false;
  for (const diary_day& day : detail.diary) december = december || day.month == 12;
  // A week that goes from December into January: the first half of the year
  // comes after December.
  auto order = [december](const diary_day* day) {
    return (december && day->month <= 6 ? day->month + 12 : day->month) * 32 + day->day;
  };
  std::vector<const diary_day*> days;
  days.reserve(detail.diary.size());
  for (const diary_day& day : detail.diary) days.push_back(&day);
  std::sort(days.begin(), days.end(),
            [&order](const diary_day* a, const diary_day* b) { return order(a) < order(b); });
  return days;
}

int64_t seconds_between(const log_time& from, const log_time& to, bool leap_year) {
  if (!valid_time(from, leap_year) || !valid_time(to, leap_year)) return -1;
  int64_t end = seconds_of_year(to, leap_year);
  const int64_t start = seconds_of_year(from, leap_year);
  // Into the next year: December's days are the last 31 of its year, so the
  // length of that year does not count.
  if (from.month == 12 && to.month == 1) end += seconds_of_year({12, 31, 0, 0, 0}, leap_year) + 86400;
  return end >= start ? end - start : -1;
}

detail_counter::detail_counter(const settings& config) {
  for (int port = 0; port < port_count; ++port)
    hidden_[static_cast<std::size_t>(port)] =
        is_hidden_port_name(config.port_names[static_cast<std::size_t>(port)]);
}

void detail_counter::count_line(week_detail& detail, const run_state& state,
                                const log_fields& fields, user_entry_cache& users) {
  const std::string_view code = fields.code;
  if (code.empty()) return;
  switch (code[0]) {
    case 'C':
      if (code.size() == 2) connection(detail, state, fields, users);
      return;
    case 'X':
      if (code.size() == 2) disconnection(detail, state, fields);
      return;
    case 'M':
      message(detail, state, fields);
      return;
    case 'D': {
      command_kind kind = command_kind::other;
      if (code.size() == 2) {
        if (code[1] == 'X' && fields.rest.substr(0, 4) == " PG\\") kind = command_kind::pg;
      } else {
        const file_transfer transfer = long_code_transfer(code);
        kind = transfer == file_transfer::none ? command_kind::file_server
               : is_download(transfer)         ? command_kind::download
                                               : command_kind::upload;
      }
      count_command(detail, fields.channel, kind);
      return;
    }
    case 'Y': {
      command_kind kind = command_kind::other;
      if (code == "YD") kind = command_kind::download;
      if (code == "YU") kind = command_kind::upload;
      count_command(detail, fields.channel, kind);
      return;
    }
    default:
      return;
  }
}

void detail_counter::connection(week_detail& detail, const run_state& state,
                                const log_fields& fields, user_entry_cache& users) {
  const int port = code_port(fields.code[1]);
  if (port < 0) return;
  channel_state* channel = channel_of(fields.channel);
  if (hidden_[static_cast<std::size_t>(port)]) {
    // The statistics tables keep the channel's station; its session is over.
    if (channel != nullptr) channel->open = false;
    return;
  }
  if (valid_hour(fields.hour)) {
    if (diary_day* day = diary_row(detail, fields.month, fields.day))
      ++day->connections[static_cast<std::size_t>(fields.hour)];
  }
  if (channel == nullptr) return;
  // The record the connection counted in: the cache has just been told the
  // entry's, unless the entry was too long for it.
  const std::string& entry = state.scan.channel_table[static_cast<std::size_t>(fields.channel)];
  std::size_t position;
  station_entry station;
  if (users.find(entry, position) ||
      (scan_station_entry(entry, station) &&
       users.find_station(state.tables, station.callsign, station.port, position))) {
    channel->station = static_cast<int64_t>(position);
    if (detail.commands.size() <= position) detail.commands.resize(state.tables.user_list.size());
  } else {
    channel->station = -1;
  }
  channel->open = true;
  channel->forwarded = false;
  channel->start = time_of(fields);
  channel->bytes = 0;
}

void detail_counter::disconnection(week_detail& detail, const run_state& state,
                                   const log_fields& fields) {
  channel_state* channel = channel_of(fields.channel);
  if (channel == nullptr || !channel->open) return;
  channel->open = false;
  if (!channel->forwarded || channel->station < 0) return;
  const int64_t seconds =
      seconds_between(channel->start, time_of(fields), leap_year_of(state.options.yesterday_yy));
  if (seconds < 0) return;
  forward_sessions& sessions = detail.sessions[static_cast<std::size_t>(channel->station)];
  ++sessions.sessions;
  sessions.seconds += seconds;
  sessions.bytes += channel->bytes;
}

void detail_counter::message(week_detail& detail, const run_state& state,
                             const log_fields& fields) {
  const std::string_view code = fields.code;
  if (code.size() < 2) {
    count_command(detail, fields.channel, command_kind::other);
    return;
  }
  if (code.size() > 2) {
    count_command(detail, fields.channel,
                  code[1] == 'L' ? command_kind::list : command_kind::other);
    return;
  }
  command_kind kind = command_kind::other;
  bool sent = false, received = false;
  switch (code[1]) {
    case 'R': kind = command_kind::read; break;
    case 'L': kind = command_kind::list; break;
    case 'S': kind = command_kind::send; break;
    case 'K': case 'A': kind = command_kind::kill; break;
    case '>': case 'F': kind = command_kind::forward; sent = true; break;
    case '<': case 'W': case 'X': kind = command_kind::forward; received = true; break;
    case 'N': case 'J': case 'H': kind = command_kind::forward; break;
    default: break;
  }
  if ((sent || received) && valid_hour(fields.hour)) {
    if (diary_day* day = diary_row(detail, fields.month, fields.day)) {
      auto& hours = sent ? day->forward_sent : day->forward_received;
      ++hours[static_cast<std::size_t>(fields.hour)];
    }
  }
  if (kind == command_kind::forward) {
    channel_state* channel = channel_of(fields.channel);
    if (channel != nullptr && channel->open) {
      channel->forwarded = true;
      if (sent || received) channel->bytes += state.message.message_size;
    }
  }
  count_command(detail, fields.channel, kind);
}

void detail_counter::count_command(week_detail& detail, int32_t channel_number,
                                   command_kind kind) {
  const channel_state* channel = channel_of(channel_number);
  if (channel == nullptr || channel->station < 0) return;
  ++detail.commands[static_cast<std::size_t>(channel->station)]
        .counts[static_cast<std::size_t>(kind)];
}

}  // namespace morvek
