// Per-station statistics: one user_record per (callsign, port).
#pragma once

#include <cstdint>
#include <string_view>

#include "state.h"

namespace morvek {

// Counts one event of the station named by a channel_table `entry`
// ("%-6s %d"). `kind` is 'c' (connection), 'b' (disconnection), 'D', 'U' or
// the message kind; `message` holds the class of the current line and
// `current_minute` its minute stamp.
void update_user_stats(statistics_tables& tables, const settings& config,
                       const message_details& message, int32_t current_minute,
                       std::string_view entry, char kind, int32_t size);

}  // namespace morvek
