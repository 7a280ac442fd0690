/*
 * Runs the lookup on real files, links and directories under the system's temporary directory.
 * Names that differ only in case must be able to stand side by side there, so the file system has
 * to tell letter case apart. Most tests fill a temp_dir, whose destructor removes the files again.
 */
#include "edge/file_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace edge {
namespace {

namespace fs = std::filesystem;

// The path varies only with the process id, so a test holds one at a time: a second would share
// the directory, and the first destroyed would empty it for both.
class temp_dir {
 public:
  temp_dir() {
    path_ = fs::temp_directory_path() / ("file_lookup_dir_" + std::to_string(::getpid()));
    fs::create_directories(path_);
  }
  ~temp_dir() { fs::remove_all(path_); }
  // With the slash at the end a test can append a name directly, and path_in_directory adds no
  // separator.
  std::string dir() const { return path_.string() + "/"; }
  void write(const std::string& name) { std::ofstream(path_ / name) << name; }

 private:
  fs::path path_;
};

TEST(FindIgnoringCase, ExactNameFirstThenTheFirstInByteOrder) {
  fs::path dir = fs::temp_directory_path() / ("file_lookup_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), std::nullopt);
  std::ofstream(dir / "statis.dat") << "";
  std::ofstream(dir / "Statis.Dat") << "";
  // Sorts before "Statis.Dat" and begins with the name sought, so a comparison of the first ten
  // bytes alone would wrongly choose it.
  std::ofstream(dir / "STATIS.DATX") << "";
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), "Statis.Dat");  // 'S' < 's'
  std::ofstream(dir / "STATIS.DAT") << "";
  EXPECT_EQ(find_ignoring_case(dir.string(), "STATIS.DAT"), "STATIS.DAT");
  EXPECT_EQ(find_ignoring_case((dir / "missing").string(), "STATIS.DAT"), std::nullopt);
  fs::remove_all(dir);
}

TEST(FileLookup, FindFileExactNameFirstElseFirstInNameOrderIgnoringCase) {
  temp_dir d;
  d.write("morvek.cfg");
  d.write("Morvek.Cfg");
  EXPECT_EQ(find_file(d.dir(), "MORVEK.CFG"), d.dir() + "Morvek.Cfg");
  d.write("MORVEK.CFG");
  EXPECT_EQ(find_file(d.dir(), "MORVEK.CFG"), d.dir() + "MORVEK.CFG");
  // The exact name wins although "MORVEK.CFG" comes first in byte order.
  EXPECT_EQ(find_file(d.dir(), "morvek.cfg"), d.dir() + "morvek.cfg");
  EXPECT_FALSE(find_file(d.dir(), "MORVEK.51"));
  EXPECT_FALSE(find_file(d.dir() + "missing/", "MORVEK.CFG"));
  EXPECT_FALSE(find_file(d.dir(), "MORVEK.CF"));
}

TEST(FileLookup, ListDirectoryInByteOrder) {
  temp_dir d;
  for (const char* name : {"b", "B", "a", "\xc3\xa9", "A1"}) d.write(name);
  // Strings compare their bytes as unsigned, so 0xc3 comes after the ASCII letters even where char
  // is signed.
  std::vector<std::string> expected = {"A1", "B", "a", "b", "\xc3\xa9"};
  EXPECT_EQ(list_directory(d.dir()), expected);
  EXPECT_TRUE(list_directory(d.dir() + "missing").empty());
}

TEST(FileLookup, IdentityTellsLinksFromCopies) {
  temp_dir d;
  d.write("one");
  d.write("two");
  // A relative link target is resolved from the directory of the link, not from the working
  // directory.
  fs::create_symlink("one", d.dir() + "link");
  EXPECT_EQ(identity_of(d.dir() + "one"), identity_of(d.dir() + "link"));
  EXPECT_NE(identity_of(d.dir() + "one"), identity_of(d.dir() + "two"));
  EXPECT_FALSE(identity_of(d.dir() + "none"));
}

// Only strings are joined, so none of these directories has to exist.
TEST(FileLookup, PathInDirectoryTakesEitherFormOfADirectory) {
  struct {
    const char* directory;
    const char* path;
  } cases[] = {
      {"", "STATIS.DAT"},
      {".", "STATIS.DAT"},
      {"/var/fbb", "/var/fbb/STATIS.DAT"},
      {"/var/fbb/", "/var/fbb/STATIS.DAT"},
      {"log\\", "log\\STATIS.DAT"},
      {"C:", "C:STATIS.DAT"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_in_directory(c.directory, "STATIS.DAT"), c.path) << c.directory;
}

// A name that names no file is not the exact name: a dangling link gives way
// to a file of that name in another case.
TEST(FileLookup, DanglingLinkIsNoFile) {
  temp_dir d;
  d.write("MORVEK.CFG");
  // "gone" is never created, so stat_file fails on the exact name. The listing then holds both
  // spellings, and 'M' sorts before 'm'.
  fs::create_symlink("gone", d.dir() + "morvek.cfg");
  EXPECT_EQ(find_ignoring_case(d.dir(), "morvek.cfg"), "MORVEK.CFG");
  EXPECT_EQ(find_file(d.dir(), "morvek.cfg"), d.dir() + "MORVEK.CFG");
}

TEST(FileLookup, SameFileHoweverSpelt) {
  temp_dir d;
  d.write("one");
  d.write("two");
  fs::create_symlink("one", d.dir() + "link");
  fs::create_hard_link(d.dir() + "one", d.dir() + "hard");
  EXPECT_TRUE(same_file(d.dir() + "one", d.dir() + "link"));
  EXPECT_TRUE(same_file(d.dir() + "one", d.dir() + "hard"));
  EXPECT_TRUE(same_file(d.dir(), d.dir() + "."));
  EXPECT_FALSE(same_file(d.dir() + "one", d.dir() + "two"));
  // Even one spelling given twice is not the same file when nothing exists there.
  EXPECT_FALSE(same_file(d.dir() + "none", d.dir() + "none"));
}

}  // namespace
}  // namespace edge
