// The records of STATIS.DAT, in the layouts that builds of the BBS write:
// 14 bytes (DOS, Windows, 32-bit builds: a 32-bit time) and 18 bytes
// (64-bit builds: a 64-bit time); and, in either size, two ways of storing
// the channel and the port in bytes 6 and 7. Numbers are little-endian; the
// layout of the host's structs plays no part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zentravo {

enum class record_layout {
  time32,  // 14 bytes: bytes 0-7 (see channel_bytes), time 8-11, duration 12-13
  time64,  // 18 bytes: bytes 0-7 (see channel_bytes), time 8-15, duration 16-17
};

// What bytes 6 and 7 of a record hold.
enum class channel_bytes {
  // The DOS record: bytes 0-6 the callsign (its first six characters are
  // used), byte 7 the channel in bits 7-5 and the port in bits 4-0.
  packed,
  // FBB 7: bytes 0-5 the callsign (no NUL after six characters), byte 6 the
  // port (0 for port A, which the BBS calls port 1), byte 7 the channel as
  // the log numbers it, minus 1.
  separate,
};

struct connection_record {
  char callsign[7];      // bytes 0-6; with separate channel bytes, byte 6 is the port
  uint8_t channel_port;  // byte 7
  int64_t connect_time;  // calendar time at which the connection began
  int16_t duration;      // seconds
};

// The Ch and Pt columns of an entry.
struct channel_and_port {
  int channel;
  int port;
};

// Packed: the channel + 1 (1 to 8) and the port (0 to 31). Separate:
// byte 7 + 1 and byte 6 + 1 (1 to 256 each). Inline: every entry asks.
inline channel_and_port shown_channel_and_port(const connection_record& record,
                                               channel_bytes form) {
  if (form == channel_bytes::separate)
    return {record.channel_port + 1, static_cast<unsigned char>(record.callsign[6]) + 1};
  return {(record.channel_port >> 5) + 1, record.channel_port & 0x1F};
}

std::size_t record_size(record_layout layout);

// The layout of a file, from its first bytes (`length` of them; all of the
// file when shorter than 18): 18-byte records when the file holds at least
// 18 bytes and bytes 12 to 15 are all zero. In a 14-byte file those bytes
// are the first duration and the first two callsign bytes of the second
// record, never all zero; in an 18-byte file they are the high half of the
// first time, zero from 1970 to 2106.
record_layout choose_layout(const unsigned char* first_bytes, std::size_t length);

// Tells the two forms of 14-byte records apart from byte 6 of every record.
// In a DOS record byte 6 ends or continues the callsign, a NUL or a
// character, never a small number; in FBB 7's it is a port index, never a
// character of a callsign. So: separate when byte 6 is below 0x20 in every
// record and not zero in at least one; packed otherwise. So a file without
// records is packed, and so is an FBB 7 file whose records are all on port
// A: nothing tells its records from DOS ones. 18-byte records are FBB 7's
// alone and always separate.
class channel_bytes_probe {
 public:
  // Byte 6 of `count` records of 14 bytes, one after the other from
  // `records`.
  void look_at(const unsigned char* records, std::size_t count);
  // Once a byte 6 of 0x20 or above was seen the file is packed, whatever
  // the other records hold.
  bool decided() const { return character_seen_; }
  channel_bytes result() const;

 private:
  bool character_seen_ = false;
  bool port_seen_ = false;  // a byte 6 from 1 to 0x1F
};

// One record from exactly record_size(layout) bytes, as the bytes are.
void decode_record(const unsigned char* bytes, record_layout layout, connection_record& out);

}  // namespace zentravo
