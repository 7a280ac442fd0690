#include "edge/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "edge/test_files.h"

namespace edge {
namespace {

namespace fs = std::filesystem;

class OutputFile : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return scratch_.path(name); }
  static std::string contents(const std::string& p) { return read_file(p); }
  static void put(const std::string& p, const std::string& text) { write_file(p, text); }
  std::size_t entries() const { return scratch_.entries(); }
  scratch_directory scratch_{"output_file_test"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(OutputFile, ReplaceCreatesAndReplaces) {
  std::string p = path("REPORT.TXT");
  EXPECT_EQ(replace_file(p, "first\n"), write_status::ok);
  EXPECT_EQ(contents(p), "first\n");
  EXPECT_EQ(replace_file(p, "second\xff\n"), write_status::ok);
  EXPECT_EQ(contents(p), "second\xff\n");
  EXPECT_EQ(entries(), 1u);  // no temporary file left
}

TEST_F(OutputFile, ReplaceKeepsModeAndFollowsLinks) {
  std::string p = path("real");
  put(p, "old");
  ::chmod(p.c_str(), 0640);
  fs::create_symlink("real", path("link"));
  EXPECT_EQ(replace_file(path("link"), "new"), write_status::ok);
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents(p), "new");
  struct stat info;
  ASSERT_EQ(::stat(p.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(OutputFile, ReplaceFailuresKeepTheEarlierFile) {
  EXPECT_EQ(replace_file(path("missing/REPORT"), "x"), write_status::open_failed);
  EXPECT_EQ(replace_file(dir_.string(), "x"), write_status::open_failed);
  EXPECT_EQ(replace_file("/dev/full", "x"), write_status::write_failed);
  if (::geteuid() != 0) {  // root writes into read-only directories anyway
    std::string p = path("REPORT");
    put(p, "old");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(replace_file(p, "new"), write_status::open_failed);
    EXPECT_EQ(contents(p), "old");
  }
}

TEST_F(OutputFile, AppendAddsAndCreates) {
  std::string p = path("QZ9ZZZ.LOG");
  EXPECT_EQ(append_file(p, "one\n"), write_status::ok);
  EXPECT_EQ(append_file(p, "two\n"), write_status::ok);
  EXPECT_EQ(contents(p), "one\ntwo\n");
}

TEST_F(OutputFile, AppendOfNothingLeavesNoNewFile) {
  std::string p = path("EMPTY.LOG");
  EXPECT_EQ(append_file(p, ""), write_status::ok);
  EXPECT_FALSE(file_exists(p));
  put(p, "");
  EXPECT_EQ(append_file(p, ""), write_status::ok);
  EXPECT_TRUE(file_exists(p));  // a file that was there stays
  std::string kept = path("KEPT.IN");
  EXPECT_EQ(append_file(kept, "", new_empty_file::keep), write_status::ok);
  EXPECT_TRUE(file_exists(kept));
  EXPECT_EQ(append_file(path("missing/X"), "", new_empty_file::keep), write_status::open_failed);
}

TEST_F(OutputFile, AppendFailures) {
  EXPECT_EQ(append_file(path("missing/X"), "x"), write_status::open_failed);
  EXPECT_EQ(append_file(dir_.string(), "x"), write_status::open_failed);
  EXPECT_EQ(append_file("/dev/full", "x"), write_status::write_failed);
}

}  // namespace
}  // namespace edge
