#include "connection_record.h"

#include <cstring>

namespace zentravo {

namespace {

uint64_t little_endian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::size_t record_size(record_layout layout) { return layout == record_layout::time64 ? 18 : 14; }

record_layout choose_layout(const unsigned char* first_bytes, std::size_t length) {
  if (length >= 18 && first_bytes[12] == 0 && first_bytes[13] == 0 && first_bytes[14] == 0 &&
      first_bytes[15] == 0)
    return record_layout::time64;
  return record_layout::time32;
}

void channel_bytes_probe::look_at(const unsigned char* records, std::size_t count) {
  // The bytes OR-ed together, without a branch per record: a byte of 0x20
  // or more leaves one of the top three bits set, any other byte not zero
  // one of the low five.
  unsigned char all = 0;
  for (std::size_t i = 0; i < count; ++i) all |= records[i * 14 + 6];
  if ((all & 0xE0) != 0) character_seen_ = true;
  if (all != 0) port_seen_ = true;
}

channel_bytes channel_bytes_probe::result() const {
  return port_seen_ && !character_seen_ ? channel_bytes::separate : channel_bytes::packed;
}

void decode_record(const unsigned char* bytes, record_layout layout, connection_record& out) {
  std::memcpy(out.callsign, bytes, sizeof out.callsign);
  out.channel_port = bytes[7];
  if (layout == record_layout::time64) {
    out.connect_time = static_cast<int64_t>(little_endian(bytes + 8, 8));
    out.duration = static_cast<int16_t>(static_cast<uint16_t>(little_endian(bytes + 16, 2)));
  } else {
    out.connect_time =
        static_cast<int32_t>(static_cast<uint32_t>(little_endian(bytes + 8, 4)));
    out.duration = static_cast<int16_t>(static_cast<uint16_t>(little_endian(bytes + 12, 2)));
  }
}

}  // namespace zentravo
