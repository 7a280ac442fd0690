#include "scan/line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace morvek {
namespace {

// The lines of `bytes` as next() gives them; for_each_line must give the
// same.
std::vector<std::string> read_all(const std::string& bytes) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("line_reader_test_" + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::vector<std::string> lines;
  {
    line_reader reader(path.string());
    EXPECT_TRUE(reader.is_open());
    std::string_view line;
    while (reader.next(line)) lines.emplace_back(line);
    EXPECT_FALSE(reader.failed());
  }
  std::vector<std::string> in_blocks;
  {
    line_reader reader(path.string());
    reader.for_each_line([&](std::string_view line, bool may_hold_nul) {
      in_blocks.emplace_back(line);
      if (line.find('\0') != std::string_view::npos) {
        EXPECT_TRUE(may_hold_nul) << "line " << in_blocks.size();
      }
    });
    EXPECT_FALSE(reader.failed());
  }
  EXPECT_EQ(in_blocks, lines);
  // Read ahead, on a thread and without: the blocks' lines and NUL flags.
  for (bool use_thread : {true, false}) {
    std::vector<std::string> ahead;
    line_reader reader(path.string());
    reader.for_each_line_read_ahead(
        [&](std::string_view line, bool may_hold_nul) {
          ahead.emplace_back(line);
          if (line.find('\0') != std::string_view::npos) {
            EXPECT_TRUE(may_hold_nul) << "line " << ahead.size();
          }
        },
        use_thread);
    EXPECT_FALSE(reader.failed());
    EXPECT_EQ(ahead, lines) << "thread " << use_thread;
  }
  std::filesystem::remove(path);
  return lines;
}

TEST(LineReader, LineEnds) {
  struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\nb\n", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},               // last line without its line end
      {"\n\n", {"", ""}},
      {"a\r\r\n", {"a\r"}},                // only the CR right before LF goes
      {"a\rb\n", {"a\rb"}},
      {std::string("x\0y\n", 4), {std::string("x\0y", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(read_all(c.bytes), c.lines) << c.bytes;
}

TEST(LineReader, LongLinesStayWhole) {
  std::string big(3'000'000, 'x');
  std::vector<std::string> lines = read_all("a\n" + big + "\r\nb");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "b");
}

TEST(LineReader, MissingFileAndDirectoryDoNotOpen) {
  EXPECT_FALSE(line_reader("/nonexistent/file").is_open());
  EXPECT_FALSE(line_reader(std::filesystem::temp_directory_path().string()).is_open());
}

// The reader tells which lines hold a NUL byte, over several buffers' worth
// of lines, NUL bytes anywhere in a line and lines of any length.
TEST(LineReader, KnowsWhichLinesHoldNul) {
  std::mt19937 random(51);
  std::string bytes;
  std::vector<std::string> written;
  while (bytes.size() < (3u << 20)) {
    std::string line(random() % 3 == 0 ? random() % 2000 : random() % 60, 'x');
    if (random() % 50 == 0)
      for (int n = 1 + static_cast<int>(random() % 3); n > 0 && !line.empty(); --n)
        line[random() % line.size()] = '\0';
    written.push_back(line);
    bytes += line + (random() % 2 ? "\r\n" : "\n");
  }
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("line_reader_nul_" + std::to_string(::getpid()));
  {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  line_reader reader(path.string());
  ASSERT_TRUE(reader.is_open());
  std::string_view line;
  std::size_t count = 0;
  while (reader.next(line)) {
    ASSERT_LT(count, written.size());
    ASSERT_EQ(std::string(line), written[count]) << "line " << count;
    EXPECT_EQ(reader.line_may_hold_nul(), line.find('\0') != std::string_view::npos)
        << "line " << count;
    ++count;
  }
  EXPECT_EQ(count, written.size());

  // In blocks: the same lines, and a line with a NUL is never said to hold
  // none.
  line_reader blocks(path.string());
  count = 0;
  blocks.for_each_line([&](std::string_view in_block, bool may_hold_nul) {
    ASSERT_LT(count, written.size());
    ASSERT_EQ(std::string(in_block), written[count]) << "line " << count;
    if (in_block.find('\0') != std::string_view::npos) {
      EXPECT_TRUE(may_hold_nul);
    }
    ++count;
  });
  EXPECT_EQ(count, written.size());

  // Read ahead, on threads and without: every line of for_each_line, block
  // after block (several buffers' worth, in blocks smaller than a buffer),
  // and a line with a NUL never said to hold none.
  std::vector<std::string> plain;
  line_reader again(path.string());
  again.for_each_line(
      [&](std::string_view in_block, bool) { plain.emplace_back(std::string(in_block)); });
  for (unsigned threads : {0, 1, 3}) {
    std::vector<std::string> ahead;
    line_reader reader_ahead(path.string());
    reader_ahead.for_each_line_read_ahead(
        [&](std::string_view in_block, bool may_hold_nul) {
          ahead.emplace_back(std::string(in_block));
          if (in_block.find('\0') != std::string_view::npos) {
            EXPECT_TRUE(may_hold_nul);
          }
        },
        threads > 0, threads);
    EXPECT_FALSE(reader_ahead.failed());
    EXPECT_TRUE(ahead == plain) << "threads " << threads;
  }

  // A taker that gives up midway stops the reading threads (the test ends).
  struct gave_up {};
  for (unsigned threads : {1, 3}) {
    line_reader given_up(path.string());
    std::size_t taken = 0;
    EXPECT_THROW(given_up.for_each_line_read_ahead(
                     [&](std::string_view, bool) {
                       if (++taken == 5000) throw gave_up{};
                     },
                     true, threads),
                 gave_up);
    EXPECT_EQ(taken, 5000u);
  }
  std::filesystem::remove(path);
}

// A read error ends the lines read ahead where it ends those of
// for_each_line, and failed() tells it afterwards, with its errno.
TEST(LineReader, ReadErrorEndsTheLinesAhead) {
  for (unsigned threads : {0, 1, 3}) {
    line_reader reader("/proc/self/mem");
    ASSERT_TRUE(reader.is_open());
    std::size_t lines = 0;
    reader.for_each_line_read_ahead([&](std::string_view, bool) { ++lines; }, threads > 0,
                                    threads);
    EXPECT_EQ(lines, 0u);
    EXPECT_TRUE(reader.failed());
    EXPECT_EQ(reader.error(), EIO);
  }
}

}  // namespace
}  // namespace morvek
