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

class temp_dir {
 public:
  temp_dir() {
    path_ = fs::temp_directory_path() / ("platform_test_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~temp_dir() { fs::remove_all(path_); }
  std::string dir() const { return path_.string() + "/"; }
  void write(const std::string& name) { std::ofstream(path_ / name) << name; }

 private:
  fs::path path_;
};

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

TEST(Platform, FindFileExactNameFirstElseFirstInNameOrderIgnoringCase) {
  temp_dir d;
  d.write("morvek.cfg");
  d.write("Morvek.Cfg");
  EXPECT_EQ(find_file(d.dir(), "MORVEK.CFG"), d.dir() + "Morvek.Cfg");
  d.write("MORVEK.CFG");
  EXPECT_EQ(find_file(d.dir(), "MORVEK.CFG"), d.dir() + "MORVEK.CFG");
  EXPECT_EQ(find_file(d.dir(), "morvek.cfg"), d.dir() + "morvek.cfg");
  EXPECT_FALSE(find_file(d.dir(), "MORVEK.51"));
  EXPECT_FALSE(find_file(d.dir() + "missing/", "MORVEK.CFG"));
  EXPECT_FALSE(find_file(d.dir(), "MORVEK.CF"));
}

TEST(Platform, ListDirectoryInByteOrder) {
  temp_dir d;
  for (const char* name : {"b", "B", "a", "\xc3\xa9", "A1"}) d.write(name);
  std::vector<std::string> expected = {"A1", "B", "a", "b", "\xc3\xa9"};
  EXPECT_EQ(list_directory(d.dir()), expected);
  EXPECT_TRUE(list_directory(d.dir() + "missing").empty());
}

TEST(Platform, LocalDateFollowsTz) {
  const char* old = std::getenv("TZ");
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

TEST(Platform, IdentityTellsLinksFromCopies) {
  temp_dir d;
  d.write("one");
  d.write("two");
  fs::create_symlink("one", d.dir() + "link");
  EXPECT_EQ(identity_of(d.dir() + "one"), identity_of(d.dir() + "link"));
  EXPECT_NE(identity_of(d.dir() + "one"), identity_of(d.dir() + "two"));
  EXPECT_FALSE(identity_of(d.dir() + "none"));
}

}  // namespace
}  // namespace morvek
