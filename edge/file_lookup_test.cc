#include "edge/file_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zentravo {
namespace {

namespace fs = std::filesystem;

TEST(FindIgnoringCase, ExactNameFirstThenTheFirstInByteOrder) {
  fs::path dir = fs::temp_directory_path() / ("file_lookup_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), std::nullopt);
  std::ofstream(dir / "statis.dat") << "";
  std::ofstream(dir / "Statis.Dat") << "";
  std::ofstream(dir / "STATIS.DATX") << "";
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), "Statis.Dat");  // 'S' < 's'
  std::ofstream(dir / "STATIS.DAT") << "";
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), "STATIS.DAT");
  EXPECT_EQ(find_ignoring_case((dir / "missing").string(), "STATIS.DAT"), std::nullopt);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zentravo
