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

}  // namespace
}  // namespace morvek
