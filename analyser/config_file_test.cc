/*
 * Checks which lines config_file returns and which numbers it gives them, by writing small files
 * byte for byte and reading them back to the end. Both tests use one path in the temporary folder,
 * made distinct by the process id, and remove the file when done.
 */
#include "config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace morvek {
namespace {

TEST(ConfigFile, SkipsCommentsAndCountsEveryLine) {
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("config_file_test_" + std::to_string(::getpid()));
  // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
  // before it is read. Binary mode keeps the line ends as written.
  std::ofstream(path, std::ios::binary)
      << "# comment\r\n\nQZ9ZZZ 10 SI\r\n  # not a comment\n\n#x\nlast";
  config_file file(path.string());
  ASSERT_TRUE(file.is_open());
  std::vector<std::pair<int, std::string>> seen;
  std::string_view line;
  while (file.next(line)) {
    seen.emplace_back(file.file_line(), std::string(line));
    EXPECT_EQ(file.config_line(), static_cast<int>(seen.size()));
  }
  std::vector<std::pair<int, std::string>> expected = {
      {3, "QZ9ZZZ 10 SI"}, {4, "  # not a comment"}, {7, "last"}};
  EXPECT_EQ(seen, expected);
  std::filesystem::remove(path);
}

// Files written on DOS and Windows read as they did there: Notepad's
// byte-order mark is no part of line 1, and a DOS editor's end-of-file byte
// ends the file; the lines keep their numbers in the file.
TEST(ConfigFile, ByteOrderMarkAndEndOfFileMark) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::pair<int, std::string>> lines;
  } cases[] = {
      {"a mark before the first line", "\xEF\xBB\xBFQZ9ZZZ 10 SI\r\nlog/\r\n",
       {{1, "QZ9ZZZ 10 SI"}, {2, "log/"}}},
      {"a mark before a comment", "\xEF\xBB\xBF# settings\nQZ9ZZZ\n", {{2, "QZ9ZZZ"}}},
      {"a mark alone on the first line", "\xEF\xBB\xBF\nQZ9ZZZ\n", {{2, "QZ9ZZZ"}}},
      {"a mark further on is text", "a\n\xEF\xBB\xBF" "b\n", {{1, "a"}, {2, "\xEF\xBB\xBF" "b"}}},
      {"the end mark after the last line end", "a\r\nb\r\n\x1A", {{1, "a"}, {2, "b"}}},
      {"the end mark ends the last line", "a\nb\x1A\n", {{1, "a"}, {2, "b"}}},
      {"nothing after the end mark counts", "a\n\x1A\nX\n# c\nY\n", {{1, "a"}}},
      {"a line cut by the mark", "a\nbc\x1A" "de\nf\n", {{1, "a"}, {2, "bc"}}},
      {"both", "\xEF\xBB\xBF# c\r\n\r\nQZ9ZZZ\r\n\x1A", {{3, "QZ9ZZZ"}}},
  };
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("config_file_test_" + std::to_string(::getpid()));
  for (const auto& c : cases) {
    // Every case writes to the same path, so the bytes of the case before must be dropped.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    config_file file(path.string());
    std::vector<std::pair<int, std::string>> seen;
    std::string_view line;
    while (file.next(line)) seen.emplace_back(file.file_line(), std::string(line));
    EXPECT_EQ(seen, c.lines) << c.what;
    EXPECT_FALSE(file.next(line)) << c.what;  // and stays at the end
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morvek
