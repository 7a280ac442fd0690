// The tables of the week in depth, filled by the scan beside the statistics
// tables: the diary of the period (connections and forwarded messages by day
// and hour), and per station record what it did (its commands by kind) and
// how its forwarding sessions went. The counting is in detail/week_detail.h,
// the measures drawn from these tables and the report's in
// detail/week_measures.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace morvek {

// The kinds of command a station's log lines show.
enum class command_kind : uint8_t {
  read,         // MR
  list,         // ML and the longer list codes (MLM, MLB, ...)
  send,         // MS: a message written
  kill,         // MK, MA
  download,     // YD and the long D codes the report counts as downloads
  upload,       // YU and the long D codes the report counts as uploads
  file_server,  // every other D code of 3 characters or more (DDIR, DCD, DTYPE, ...)
  pg,           // DX PG\..., a PG program
  forward,      // messages forwarded either way, or refused (M<, M>, MF, MW, MX, MN, MJ, MH)
  other,        // any other M, D or Y code (MSYS, YW, ...)
};
inline constexpr int command_kind_count = 10;

// The names of the kinds, in the order of command_kind.
inline constexpr const char* command_kind_names[command_kind_count] = {
    "read", "list", "send", "kill", "download", "upload", "file_server", "pg", "forward", "other"};

// The commands of one station record, by kind. In week_detail only those
// the statistics tables do not count already: list, file server, PG, other,
// and the downloads and uploads of the long D codes; station_commands_of()
// adds the rest from the station's user_record.
struct station_commands {
  std::array<int32_t, command_kind_count> counts{};

  int32_t count(command_kind kind) const { return counts[static_cast<std::size_t>(kind)]; }
};

// The forwarding sessions of one station record: from a connection to the
// disconnection on the same channel, with a forwarded or refused message
// between them, both lines in the period and dated so that the time between
// them is known.
struct forward_sessions {
  int32_t sessions = 0;
  int64_t seconds = 0;
  int64_t bytes = 0;  // sizes of the messages sent and received in them
};

inline constexpr int diary_hours = 24;

// One day of the period: its counted connection lines and forwarded message
// lines by the hour of the day.
struct diary_day {
  int32_t month = 0;  // 1 to 12
  int32_t day = 0;    // 1 to 31
  std::array<int32_t, diary_hours> connections{};
  std::array<int32_t, diary_hours> forward_sent{};      // M> and MF
  std::array<int32_t, diary_hours> forward_received{};  // M<, MW and MX
};

// What the lines of one channel did since its station last changed, and the
// forwarding sessions they made: counted here, where the next line of the
// channel finds them at once, and added to the station's own counts when
// another station connects there.
struct channel_commands {
  int64_t station = -1;  // position in user_list; -1: no station
  station_commands counts;
  forward_sessions sessions;
};

inline constexpr int detail_channels = 52;  // the channels the scan counts, 0 to 51

// What the week in depth holds of one station record, in one cache line:
// a station's counts are reached at most once a connection, and only when
// there is something to add.
struct alignas(64) station_detail {
  station_commands commands;
  forward_sessions sessions;
};
static_assert(sizeof(station_detail) == 64, "a station's counts in more than one cache line");

struct week_detail {
  // The days in order of their first line; diary_days() gives them in
  // calendar order.
  std::vector<diary_day> diary;
  // (month * 32 + day) -> position in diary + 1; 0 while the day has none.
  std::array<uint32_t, 13 * 32> diary_rows{};

  // The records whose lines did something counted here, in order of the
  // first time a channel handed them its counts; most records of a busy
  // BBS have none.
  std::vector<station_detail> stations;
  // By position in user_list: position in `stations` + 1; 0, or past the
  // end: none, but what a channel holds for it still.
  std::vector<uint32_t> station_rows;
  std::array<channel_commands, detail_channels> channels{};
};

}  // namespace morvek
