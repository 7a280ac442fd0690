/*
 * Checks that records come back from a file or pipe unchanged, and that the layout and the meaning
 * of byte 6 are decided correctly. Tests describe connections as plain values, turn them into
 * bytes with file_of, and compare what the reader returns field by field. Most go through
 * read_all, which writes the bytes to the fixture's temporary path and reads them back with a
 * chosen buffer size. Small buffers force records to straddle reads, and the pipe test covers
 * input that cannot be read twice.
 */
#include "record_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace zentravo {
namespace {

namespace fs = std::filesystem;

struct values {
  std::string call;  // up to 7 bytes, padded with NULs
  uint8_t channel_port;
  int64_t time;
  int16_t duration;
};

// Appends the low byte first, whatever the byte order of the machine: 600 is 0x0258, so two bytes
// come out as 58 02.
void put_le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A record written field by field in the given layout.
std::string record_bytes(const values& v, record_layout layout) {
  std::string out = v.call;
  // The padding fixes every later offset: the port lands in byte 7, the time starts at byte 8, and
  // a record is 8 + 4 + 2 = 14 or 8 + 8 + 2 = 18 bytes.
  out.resize(7, '\0');
  out += static_cast<char>(v.channel_port);
  // The cast keeps the two's complement pattern, so -1 becomes all FF bytes in either width. With
  // four bytes the upper half is dropped, so times for 14-byte records must fit in 32 signed bits.
  put_le(out, static_cast<uint64_t>(v.time), layout == record_layout::time64 ? 8 : 4);
  put_le(out, static_cast<uint16_t>(v.duration), 2);
  return out;
}

// The tail is filler after the last record. Callers keep it shorter than one record, or it would
// be read as another.
std::string file_of(const std::vector<values>& records, record_layout layout,
                    std::size_t tail = 0) {
  std::string out;
  for (const values& v : records) out += record_bytes(v, layout);
  out += std::string(tail, 'Z');
  return out;
}

class RecordReader : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time off each other's file. Nothing
    // is created here; a test may make a file or a directory at this path.
    path_ = (fs::temp_directory_path() /
             ("record_reader_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
  }
  void TearDown() override { fs::remove_all(path_); }

  // Every record of a file holding `bytes`.
  std::vector<connection_record> read_all(const std::string& bytes, std::size_t buffer_size,
                                          record_layout* layout = nullptr,
                                          bool* failed = nullptr,
                                          channel_bytes* fields = nullptr) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before it is opened for reading.
    std::ofstream(path_, std::ios::binary) << bytes;
    int fd = ::open(path_.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    record_reader reader(fd, buffer_size);
    std::vector<connection_record> out;
    connection_record r;
    while (reader.next(r)) out.push_back(r);
    // Asked only after the loop, because the reader decides the layout in its first next(), which
    // runs even for an empty file.
    if (layout) *layout = reader.layout();
    if (fields) *fields = reader.fields();
    if (failed) *failed = reader.failed();
    ::close(fd);
    return out;
  }
  std::string path_;
};

const std::vector<values> sample = {
    {"QA1ABC", 0x25, 888710400, 600},
    {"QA4R", 0xE3, -1, -1},
    {"QB3Q\0XY", 0x00, INT32_MIN, INT16_MIN},
    {"QA1ABCD", 0xFF, INT32_MAX, INT16_MAX},
    {"", 0x01, 0, 0},
};

void expect_records(const std::vector<connection_record>& got, const std::vector<values>& want) {
  // A fatal assertion leaves this function, so the loop never indexes past the end of the shorter
  // list.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    std::string call = want[i].call;
    call.resize(7, '\0');
    // Compares all seven bytes, so the NUL padding counts too.
    EXPECT_EQ(std::string(got[i].callsign, 7), call) << i;
    EXPECT_EQ(got[i].channel_port, want[i].channel_port) << i;
    EXPECT_EQ(got[i].connect_time, want[i].time) << i;
    EXPECT_EQ(got[i].duration, want[i].duration) << i;
  }
}

TEST_F(RecordReader, FourteenByteRecordsWithSignedFields) {
  // Buffers smaller than the file and not a multiple of the record size:
  // records split across reads come out whole.
  for (std::size_t buffer : {18, 20, 27, 256 * 1024}) {
    SCOPED_TRACE(buffer);
    expect_records(read_all(file_of(sample, record_layout::time32), buffer), sample);
  }
}

TEST_F(RecordReader, EmptyFileAndShortTails) {
  expect_records(read_all("", 64), {});
  // Thirteen bytes are one short of the smaller record, so nothing may come out.
  expect_records(read_all(std::string(13, 'Q'), 64), {});
  expect_records(read_all(file_of({sample[0], sample[1]}, record_layout::time32, 13), 20),
                 {sample[0], sample[1]});
}

// The same connections in 18-byte records, times past 2038 and before 1970
// among them once the layout is known from the first record.
TEST_F(RecordReader, EighteenByteRecords) {
  std::vector<values> records = {{"QA1ABC", 0x25, 888710400, 600},
                                 {"QA4R", 0xE3, int64_t{1} << 40, -1},
                                 {"QB3Q\0XY", 0x00, -1, INT16_MIN},
                                 {"QA1ABCD", 0xFF, INT64_MAX, INT16_MAX}};
  for (std::size_t buffer : {18, 20, 40, 256 * 1024}) {
    SCOPED_TRACE(buffer);
    record_layout layout;
    expect_records(read_all(file_of(records, record_layout::time64), buffer, &layout), records);
    EXPECT_EQ(layout, record_layout::time64);
  }
}

TEST_F(RecordReader, LayoutBoundaries) {
  values first = sample[0];
  values silent = first;
  // With duration 0, bytes 12 and 13 are zero, just as in the upper half of a small 64-bit time.
  // Bytes 14 and 15 still differ: here they are the "QA" of the second record.
  silent.duration = 0;
  struct {
    const char* name;
    std::string bytes;
    record_layout layout;
    std::vector<values> records;
  } cases[] = {
      {"exactly 18 bytes, 18-byte layout", file_of({first}, record_layout::time64),
       record_layout::time64, {first}},
      {"exactly 18 bytes, 14-byte layout", file_of({first}, record_layout::time32, 4),
       record_layout::time32, {first}},
      {"14-byte file, first duration 0", file_of({silent, first}, record_layout::time32),
       record_layout::time32, {silent, first}},
      {"17 bytes", file_of({first}, record_layout::time32, 3), record_layout::time32, {first}},
      {"18-byte record and a 5-byte tail", file_of({first}, record_layout::time64, 5),
       record_layout::time64, {first}},
      {"18-byte records and a 17-byte tail", file_of({first, first}, record_layout::time64, 17),
       record_layout::time64, {first, first}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record_layout layout;
    expect_records(read_all(c.bytes, 64, &layout), c.records);
    EXPECT_EQ(layout, c.layout);
  }
}

// Records whose byte 6 holds `byte_6` (and a call of at most six
// characters before it).
std::vector<values> with_byte_6(const std::vector<unsigned char>& bytes) {
  std::vector<values> out;
  // Each record gets its own time, two minutes after the last, so a lost, repeated or swapped
  // record shows up in the comparison.
  int64_t time = 888710400;
  for (unsigned char b : bytes) {
    // The explicit length keeps the NUL, making six bytes; the appended one is then exactly byte
    // 6.
    values v{std::string("QA1AB\0", 6) + static_cast<char>(b), 0x25, time, 60};
    out.push_back(v);
    time += 120;
  }
  return out;
}

// A long file of FBB 7 records, all on port A but one.
std::vector<unsigned char> port_a_but(std::size_t count, std::size_t at, unsigned char byte) {
  // The position must be below the count, as the index is not checked.
  std::vector<unsigned char> bytes(count, 0);
  bytes[at] = byte;
  return bytes;
}

TEST_F(RecordReader, ChannelBytesFromByte6OfEveryRecord) {
  using b = channel_bytes;
  struct {
    const char* name;
    std::vector<values> records;
    std::size_t tail;
    b fields;
  } cases[] = {
      {"no records", {}, 0, b::packed},
      {"byte 6 zero everywhere", with_byte_6({0, 0, 0}), 0, b::packed},
      {"a port index", with_byte_6({0, 1, 0}), 0, b::separate},
      {"port indexes to 0x1F", with_byte_6({0x1F, 3, 0}), 0, b::separate},
      {"0x20 is a character", with_byte_6({1, 0x20, 1}), 0, b::packed},
      {"a seventh character first", with_byte_6({'D', 1, 2}), 0, b::packed},
      {"a seventh character after small bytes", with_byte_6({1, 2, 3, 0, 'D'}), 0, b::packed},
      {"a byte above 0x7F", with_byte_6({1, 0xC5}), 0, b::packed},
      // Far into the file, behind many buffers of the reader.
      {"one port index in a long file", with_byte_6(port_a_but(3000, 2999, 1)), 0, b::separate},
      {"one character in a long file", with_byte_6(port_a_but(3000, 2999, 'Z')), 0, b::packed},
      {"port indexes, a character at the end",
       with_byte_6([] {
         // The early port index must not settle the matter: a character in the very last record
         // still makes the file packed.
         std::vector<unsigned char> v = port_a_but(3000, 2999, 'Z');
         v[5] = 2;
         return v;
       }()),
       0, b::packed},
      // A piece at the end is no record, whatever its byte 6.
      {"port indexes and a tail", with_byte_6({0, 1}), 13, b::separate},
      {"no port index but in the tail", with_byte_6({0, 0}), 13, b::packed},
  };
  for (const auto& c : cases) {
    std::string bytes = file_of(c.records, record_layout::time32);
    // The tail is filled with the byte that would turn the answer round if it were counted: 'Z'
    // where port indexes are expected, 1 where packed is. At 13 bytes it does reach byte 6.
    if (c.tail > 0) bytes += std::string(c.tail, c.fields == b::separate ? 'Z' : '\x01');
    // An 18-byte buffer holds one whole record at a time, so the 42000 bytes of a long case pass
    // through in pieces and the reader must go back to the start to return all 3000 records.
    for (std::size_t buffer : {18, 20, 27, 1000, 256 * 1024}) {
      SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(buffer));
      record_layout layout;
      channel_bytes fields;
      expect_records(read_all(bytes, buffer, &layout, nullptr, &fields), c.records);
      EXPECT_EQ(layout, record_layout::time32);
      EXPECT_EQ(fields, c.fields);
    }
  }
}

TEST_F(RecordReader, EighteenByteRecordsAreSeparate) {
  // Only FBB 7 writes them: byte 6 is its port, whatever it holds.
  for (int b : {0, 1, 0x44, 0xFF}) {
    // 0x44 is a letter and would mean packed in a 14-byte file; here the reader sets separate from
    // the record size alone, without looking at byte 6.
    SCOPED_TRACE(b);
    channel_bytes fields;
    std::vector<values> records =
        with_byte_6({static_cast<unsigned char>(b), static_cast<unsigned char>(b)});
    expect_records(read_all(file_of(records, record_layout::time64), 64, nullptr, nullptr, &fields),
                   records);
    EXPECT_EQ(fields, channel_bytes::separate);
  }
}

TEST_F(RecordReader, FromAPipeTheRecordsLookedAtAreKept) {
  // A pipe cannot be read again: what the choice read is handed on.
  const std::vector<values> records = with_byte_6(port_a_but(2000, 1999, 1));
  const std::string bytes = file_of(records, record_layout::time32, 5);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // Writing in its own thread keeps the test independent of how much a pipe holds. The thread must
  // close its end, or the reader would wait for more bytes forever.
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < bytes.size()) {
      // 999 is not a multiple of 14, so pieces end in the middle of records.
      ssize_t put = ::write(ends[1], bytes.data() + at, std::min<std::size_t>(999, bytes.size() - at));
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(ends[1]);
  });
  // Starting from 18 bytes, the buffer has to double until it holds all 28005 bytes, since the
  // only port index is in the last record.
  record_reader reader(ends[0], 18);
  std::vector<connection_record> got;
  connection_record r;
  while (reader.next(r)) got.push_back(r);
  // The thread uses local variables by reference, so it must end before they go.
  writer.join();
  ::close(ends[0]);
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.fields(), channel_bytes::separate);
  expect_records(got, records);
}

TEST_F(RecordReader, ReadsAgainFromWhereTheHandleStood) {
  const std::vector<values> records = with_byte_6(port_a_but(100, 50, 3));
  std::ofstream(path_, std::ios::binary) << "HEADER" << file_of(records, record_layout::time32);
  int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The reader works out its starting point as the file position less the bytes buffered: after a
  // first read of 64 bytes, 70 - 64 = 6. Going back to 0 instead would shift every record by the
  // six header bytes.
  ASSERT_EQ(::lseek(fd, 6, SEEK_SET), 6);
  record_reader reader(fd, 64);
  std::vector<connection_record> got;
  connection_record r;
  while (reader.next(r)) got.push_back(r);
  ::close(fd);
  EXPECT_EQ(reader.fields(), channel_bytes::separate);
  expect_records(got, records);
}

TEST_F(RecordReader, AReadErrorIsNotTheEnd) {
  fs::create_directory(path_);
  int fd = ::open(path_.c_str(), O_RDONLY);  // reading a directory fails
  ASSERT_GE(fd, 0);
  record_reader reader(fd);
  connection_record r;
  // False alone could also mean the end of the file; only failed() tells the two apart.
  EXPECT_FALSE(reader.next(r));
  EXPECT_TRUE(reader.failed());
  ::close(fd);
  expect_records(read_all("", 64), {});
}

}  // namespace
}  // namespace zentravo
