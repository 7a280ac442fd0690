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
#include <vector>

#include "detail/detail_tables.h"
#include "state.h"
#include "tables/user_stats.h"

namespace morvek {

struct log_fields;

// The commands and the forwarding sessions of the record at `position` in
// user_list; null when it has none.
const station_commands* commands_of(const week_detail& detail, std::size_t position);
const forward_sessions* sessions_of(const week_detail& detail, std::size_t position);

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

class detail_counter {
 public:
  explicit detail_counter(const settings& config);

  // Counts one line that the period holds, after the scan's own dispatch of
  // it: `state` holds what that dispatch left (the channel_table entry of a
  // connection, the message_size of a message line), and `users` the
  // records of the entries it gave events to.
  void count_line(week_detail& detail, const run_state& state, const log_fields& fields,
                  user_entry_cache& users);

 private:
  struct channel_state {
    int64_t station = -1;  // position in user_list; -1: none
    bool open = false;     // a session, since a connection, not yet ended
    bool forwarded = false;
    log_time start;
    int64_t bytes = 0;
  };

  void connection(week_detail& detail, const run_state& state, const log_fields& fields,
                  user_entry_cache& users);
  void disconnection(week_detail& detail, const run_state& state, const log_fields& fields);
  void message(week_detail& detail, const run_state& state, const log_fields& fields);
  void count_command(week_detail& detail, int32_t channel, command_kind kind);
  channel_state* channel_of(int32_t channel) {
    return channel >= 0 && channel < channel_count ? &channels_[static_cast<std::size_t>(channel)]
                                                   : nullptr;
  }

  std::array<channel_state, channel_count> channels_{};
  std::array<bool, port_count> hidden_{};
};

}  // namespace morvek
