/*
 * Checks the platform functions against literal paths, one fixed instant under three time zones,
 * and the test program's own file. The zone test changes TZ for the whole process, so it restores
 * the variable before it ends.
 */
#include "platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace morvek {
namespace {

namespace fs = std::filesystem;

TEST(Platform, DirectoryPart) {
  struct {
    const char* path;
    const char* directory;
  } cases[] = {
      {"/usr/local/bin/morvek", "/usr/local/bin/"},
      {"C:\\FBB\\MORVEK.EXE", "C:\\FBB\\"},
      {"C:MORVEK.EXE", "C:"},
      {"bin\\tools/morvek", "bin\\tools/"},
      {"morvek", ""},
      {"/morvek", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(directory_part(c.path), c.directory) << c.path;
}

TEST(Platform, LocalDateFollowsTz) {
  const char* old = std::getenv("TZ");
  // Copied, because the setenv calls below may overwrite or free the text that getenv's pointer
  // refers to.
  std::string saved = old != nullptr ? old : "";
  // 2026-12-21 23:30 UTC is already the 22nd in Rome, still the 21st in New York.
  const int64_t t = 1797895800;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  EXPECT_EQ(local_date(t), 20261221);
  ::setenv("TZ", "Europe/Rome", 1);
  ::tzset();
  EXPECT_EQ(local_date(t), 20261222);
  ::setenv("TZ", "America/New_York", 1);
  ::tzset();
  EXPECT_EQ(local_date(t), 20261221);
  // A TZ that was unset is removed again, and tzset makes the C library reread it.
  if (old != nullptr)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

TEST(Platform, OwnPathIsTheRunningExecutable) {
  std::string path = own_executable_path("fallback");
  EXPECT_TRUE(fs::path(path).is_absolute()) << path;
  EXPECT_EQ(fs::path(path).filename(), "morvek_tests");
  EXPECT_TRUE(fs::exists(path));
}

}  // namespace
}  // namespace morvek
