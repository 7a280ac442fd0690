// The records of STATIS.DAT, in the two layouts that builds of the BBS
// write: 14 bytes (DOS, Windows, 32-bit builds: a 32-bit time) and 18 bytes
// (64-bit builds: a 64-bit time). Numbers are little-endian; the layout of
// the host's structs plays no part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentravo {

enum class record_layout {
  time32,  // 14 bytes: callsign 0-6, channel_port 7, time 8-11, duration 12-13
  time64,  // 18 bytes: callsign 0-6, channel_port 7, time 8-15, duration 16-17
};

struct connection_record {
  char callsign[7];      // the first six characters are used, fewer before a NUL
  uint8_t channel_port;  // bits 7-5 the channel (0-7), bits 4-0 the port
  int64_t connect_time;  // calendar time at which the connection began
  int16_t duration;      // seconds
};

std::size_t record_size(record_layout layout);

// The layout of a file, from its first bytes (`length` of them; all of the
// file when shorter than 18): 18-byte records when the file holds at least
// 18 bytes and bytes 12 to 15 are all zero. In a 14-byte file those bytes
// are the first duration and the first two callsign bytes of the second
// record, never all zero; in an 18-byte file they are the high half of the
// first time, zero from 1970 to 2106.
record_layout choose_layout(const unsigned char* first_bytes, std::size_t length);

// One record from exactly record_size(layout) bytes.
void decode_record(const unsigned char* bytes, record_layout layout, connection_record& out);

}  // namespace zentravo
