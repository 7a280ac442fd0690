// The counting of the week in depth, one counted log line at a time, after
// the scan has dispatched the line's events to the statistics tables.
//
// The station of a line is the one the statistics tables give its events:
// the record of the station that connected last on the line's channel (its
// channel_table entry), also after it disconnected. A session runs from a
// counted connection on a channel to the next disconnection line (X and any
// second character) on that channel; a later connection or a connection on a
// hidden port ends it unseen, and so does the end of the scan. A session is
// a forwarding session when a message was forwarded or refused in it (M<,
// M>, MF, MW, MX, MN, MJ, MH); its time is that between its connection line
// and its disconnection line, to the second, the dates taken in yesterday's
// year (February of 29 days in a leap year) or from December into January.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "detail/detail_tables.h"
#include "scan/log_fields.h"
#include "state.h"
#include "tables/user_stats.h"

namespace morvek {

static_assert(detail_channels == channel_count, "a channel of the scan without its counts");

// The commands of the record at `position` in user_list, by kind: what the
// statistics tables count of it (read, send, kill, forward, the YAPP
// transfers) with what the week in depth counts.
station_commands station_commands_of(const week_detail& detail, const statistics_tables& tables,
                                     std::size_t position);
// The same of every record of user_list, in its order.
std::vector<station_commands> all_station_commands(const week_detail& detail,
                                                   const statistics_tables& tables);

// The forwarding sessions of the record at `position` in user_list.
forward_sessions sessions_of(const week_detail& detail, std::size_t position);

// station_commands_of and sessions_of for many records in any order: the
// channels that still hold counts of a station are found once, not looked
// through for every record (week_detail_test holds the ways equal).
class station_detail_reader {
 public:
  station_detail_reader(const week_detail& detail, const statistics_tables& tables);
  station_commands commands(std::size_t position) const;
  forward_sessions sessions(std::size_t position) const;

 private:
  const week_detail& detail_;
  const statistics_tables& tables_;
  // The channels that hold a station's counts, by the station's position.
  std::vector<std::pair<std::size_t, const channel_commands*>> channels_;
};

// The days of the diary in calendar order; a period that holds December and
// January days puts January after December.
std::vector<const diary_day*> diary_days(const week_detail& detail);

// The seconds from the first date and time to the second, or -1 when the
// time is not known: a field out of range, or the second before the first.
// `leap_year` gives February 29 days. A second date in January after a
// first in December is in the next year.
struct log_time {
  int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
int64_t seconds_between(const log_time& from, const log_time& to, bool leap_year);

// The scan calls it where its own dispatch of a counted line has done with
// the line's events, so that it sees only the lines it has something to
// count: most lines are messages that the statistics tables count wholly.
class detail_counter {
 public:
  // The counts go into `detail`; `state` holds what the scan's dispatch
  // left (the channel_table entry of a connection, the message_size of a
  // message line), and `users` the records of the entries its events went
  // to.
  detail_counter(week_detail& detail, const run_state& state, user_entry_cache& users)
      : detail_(detail), state_(state), users_(users) {}

  // A connection line; not `counted` on a hidden port.
  void connection(const log_fields& fields, bool counted);
  // The same, the line's channel_table entry given: a counter on a thread
  // of its own is handed what the scan's dispatch left with the line.
  void connection(const log_fields& fields, bool counted, std::string_view entry);
  // A disconnection line, X and any second character.
  void disconnection(const log_fields& fields);
  // A message line, code M and one character, after its events.
  void message(const log_fields& fields) { message(fields, state_.message.message_size); }
  // The same, the line's message_size given.
  void message(const log_fields& fields, int32_t message_size) {
    if (!counts_message(fields.code[1])) return;
    other_message(fields, message_size);
  }
  // Whether message() has anything to count of a message line of `kind`.
  static bool counts_message(char kind) {
    switch (kind) {
      case 'R': case 'S': case 'K': case 'A':
        return false;  // the tables count them among the station's commands, no more to do
      default:
        return true;
    }
  }
  // A long D code (more than 3 characters): a download or upload the
  // totals count, or a command of the file server.
  void long_file_code(const log_fields& fields, file_transfer transfer) {
    count_command(fields.channel, transfer == file_transfer::none ? command_kind::file_server
                                  : is_download(transfer)          ? command_kind::download
                                                                   : command_kind::upload);
  }
  // A PG program's line (DX PG\...), whether the program is counted or not.
  void pg_line(const log_fields& fields) { count_command(fields.channel, command_kind::pg); }
  // Any other line that gave the statistics tables no station event: the
  // other D codes of 2 characters, the Y codes but YD and YU, the codes of 3
  // characters (MLM, DCD) and the long ones (MSYS).
  void other_line(const log_fields& fields);

 private:
  struct channel_state {
    bool open = false;  // a session, since a connection, not yet ended
    bool forwarded = false;
    log_time start;
    int64_t bytes = 0;
  };

  void other_message(const log_fields& fields, int32_t message_size);
  diary_day* diary_row(int32_t month, int32_t day);
  void count_command(int32_t channel, command_kind kind) {
    if (channel < 0 || channel >= detail_channels) return;
    channel_commands& counted = detail_.channels[static_cast<std::size_t>(channel)];
    if (counted.station >= 0) ++counted.counts.counts[static_cast<std::size_t>(kind)];
  }
  channel_state* channel_of(int32_t channel) {
    return channel >= 0 && channel < detail_channels
               ? &channels_[static_cast<std::size_t>(channel)]
               : nullptr;
  }

  week_detail& detail_;
  const run_state& state_;
  user_entry_cache& users_;
  std::array<channel_state, detail_channels> channels_{};
  // The diary's row of the day of the line before, which most lines share.
  int32_t row_month_ = 1000, row_day_ = 1000;  // no line's: none yet
  std::size_t row_ = 0;
};

}  // namespace morvek
