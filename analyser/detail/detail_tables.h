// The tables of the week in depth, filled by the scan beside the statistics
// tables: the diary of the period (connections and forwarded messages by day
// and hour), and per station what it did (its commands by kind) and how its
// forwarding sessions went. The counting is in detail/week_detail.h, the
// measures drawn from these tables and the report's in detail/week_measures.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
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

// One per (callsign, port), as user_list keys its records, in order of the
// station's first connection.
struct station_detail {
  std::string callsign;  // blank-padded to 6, the case of its first connection
  int32_t port = 0;
  std::array<int32_t, command_kind_count> commands{};
  // Its forwarding sessions: from a connection to the disconnection on the
  // same channel, with a forwarded or refused message between them, both
  // lines in the period and dated so that the time between them is known.
  int32_t forward_sessions = 0;
  int64_t session_seconds = 0;
  int64_t session_bytes = 0;  // sizes of the messages sent and received in them

  int32_t command_count(command_kind kind) const {
    return commands[static_cast<std::size_t>(kind)];
  }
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

struct week_detail {
  // The days in order of their first line; diary_days() gives them in
  // calendar order.
  std::vector<diary_day> diary;
  // (month * 32 + day) -> position in diary + 1; 0 while the day has none.
  std::array<uint32_t, 13 * 32> diary_rows{};

  std::vector<station_detail> stations;
  // The index of `stations`, open addressing: the folded callsign and the
  // port packed into a number (never 0), and the position.
  struct station_slot {
    uint64_t key = 0;  // 0: a free slot
    uint32_t position = 0;
  };
  std::vector<station_slot> station_slots = std::vector<station_slot>(256);
};

}  // namespace morvek
