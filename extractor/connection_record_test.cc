/*
 * Feeds hand-built byte strings to choose_layout and decode_record, and filled-in records to
 * shown_channel_and_port. Strings holding a NUL are given an explicit length, since a plain
 * literal would stop there and shift the bytes after it.
 */
#include "connection_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace zentravo {
namespace {

// Borrows the string's storage. A temporary passed in lives until the end of the full expression,
// so the pointer serves within that one call and must not be kept.
const unsigned char* bytes_of(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

TEST(ChooseLayout, EighteenBytesOnlyWhenBytes12To15AreZero) {
  const std::string record14 = std::string("QA1ABC\0", 7) + '\x01' + std::string("\x00\x52\x2a\x6b", 4) +
                               std::string("\x03\x00", 2);
  const std::string record18 = std::string("QA1ABC\0", 7) + '\x01' +
                               std::string("\xfc\x51\x2a\x6b\x00\x00\x00\x00", 8) +
                               std::string("\x03\x00", 2);
  std::string zero_duration = record14;
  // With the duration zeroed, only bytes 14 and 15, the "QA" of the next record, tell the file
  // from an 18-byte one; with a tail of 3 bytes the length of 17 decides.
  zero_duration[12] = zero_duration[13] = '\0';
  struct {
    const char* name;
    std::string bytes;
    record_layout layout;
  } cases[] = {
      {"empty", "", record_layout::time32},
      {"one 14-byte record", record14, record_layout::time32},
      {"17 bytes", record14 + "QA2", record_layout::time32},
      {"one 18-byte record", record18, record_layout::time64},
      {"18 bytes of 14-byte records", record14 + "QA2X", record_layout::time32},
      {"two 14-byte records, first duration 0", zero_duration + record14, record_layout::time32},
      {"14-byte record, duration 0, and 3 bytes", zero_duration + "QA2", record_layout::time32},
      {"18-byte record and a 5-byte tail", record18 + "QA2XY", record_layout::time64},
      {"18 bytes, only byte 15 set", std::string(15, '\0') + '\x01' + "xx", record_layout::time32},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_layout(bytes_of(c.bytes), c.bytes.size()), c.layout) << c.name;
}

TEST(DecodeRecord, BothLayoutsLittleEndianAndSigned) {
  connection_record r;
  decode_record(bytes_of(std::string("QA1ABC\0", 7) + '\xE3' + "\xfc\x51\x2a\x6b" + "\xff\xff"),
                record_layout::time32, r);
  EXPECT_EQ(std::string(r.callsign, 6), "QA1ABC");
  EXPECT_EQ(r.channel_port, 0xE3);
  EXPECT_EQ(r.connect_time, 0x6b2a51fc);
  EXPECT_EQ(r.duration, -1);

  // Four 0xFF bytes must widen as a signed 32-bit number, giving -1 and not 4294967295; duration
  // bytes 00 80 are 0x8000, which is -32768.
  decode_record(bytes_of(std::string("QA1ABC\0", 7) + '\x25' + "\xff\xff\xff\xff" + std::string("\x00\x80", 2)),
                record_layout::time32, r);
  EXPECT_EQ(r.connect_time, -1);
  EXPECT_EQ(r.duration, INT16_MIN);

  decode_record(bytes_of(std::string("QB3Q\0\0\0", 7) + '\x01' +
                         std::string("\x00\x00\x00\x80\x00\x00\x00\x00", 8) + "\x34\x12"),
                record_layout::time64, r);
  EXPECT_EQ(r.connect_time, int64_t{0x80000000});  // past 2038, not negative
  EXPECT_EQ(r.duration, 0x1234);

  // Seven letters fill the callsign without a NUL, so a decoder that looked for one would go wrong
  // here.
  decode_record(bytes_of(std::string(7, 'Q') + '\x01' + std::string(8, '\xff') + "\xff\x7f"),
                record_layout::time64, r);
  EXPECT_EQ(r.connect_time, -1);
  EXPECT_EQ(r.duration, INT16_MAX);
}

// Packed 0x25 is 001 00101 in bits: channel 1 + 1 = 2, port 5. Separate 0xFF must give 255 + 1 =
// 256 even where char is signed and byte 6 reads as -1.
TEST(ShownChannelAndPort, BothForms) {
  struct {
    const char* name;
    char byte_6;
    uint8_t byte_7;
    channel_bytes form;
    int channel, port;
  } cases[] = {
      {"DOS 0x25", '\0', 0x25, channel_bytes::packed, 2, 5},
      {"DOS 0xE3", 'D', 0xE3, channel_bytes::packed, 8, 3},
      {"DOS 0x00", '\x01', 0x00, channel_bytes::packed, 1, 0},
      // The log's channel 06 on port B: bytes 1 and 5.
      {"FBB 7 channel 6, port B", '\x01', 0x05, channel_bytes::separate, 6, 2},
      {"FBB 7 channel 1, port A", '\0', 0x00, channel_bytes::separate, 1, 1},
      {"FBB 7 bytes 0xFF", '\xFF', 0xFF, channel_bytes::separate, 256, 256},
  };
  for (const auto& c : cases) {
    connection_record r{};
    std::memcpy(r.callsign, "QA2XY", 5);
    r.callsign[6] = c.byte_6;
    r.channel_port = c.byte_7;
    channel_and_port shown = shown_channel_and_port(r, c.form);
    EXPECT_EQ(shown.channel, c.channel) << c.name;
    EXPECT_EQ(shown.port, c.port) << c.name;
  }
}

}  // namespace
}  // namespace zentravo
