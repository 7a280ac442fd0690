/*
 * Checks how line_reader splits a file into lines, using real files in the temporary folder, and
 * that it refuses paths it cannot read as a file.
 */
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace morvek {
namespace {

std::vector<std::string> read_all(const std::string& bytes) {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("line_reader_test_" + std::to_string(::getpid()));
  {
    // Binary mode keeps CR and LF as given, and the inner block closes the stream, so the bytes
    // are on file before the reader opens it.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  std::vector<std::string> lines;
  line_reader reader(path.string());
  EXPECT_TRUE(reader.is_open());
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  // Tells the end of the file from a read error; EXPECT goes on after a failure, so the file is
  // still removed.
  EXPECT_FALSE(reader.failed());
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
  // Stops the test here on a wrong count, before lines[1] and lines[2] are indexed.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big);
  EXPECT_EQ(lines[2], "b");
}

TEST(LineReader, MissingFileAndDirectoryDoNotOpen) {
  EXPECT_FALSE(line_reader("/nonexistent/file").is_open());
  EXPECT_FALSE(line_reader(std::filesystem::temp_directory_path().string()).is_open());
}

}  // namespace
}  // namespace morvek
