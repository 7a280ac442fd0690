#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "edge/output_file.h"
#include "edge/signal_cleanup.h"
#include "edge/test_files.h"

namespace edge {
namespace {

namespace fs = std::filesystem;

class OutputFileStream : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zentravo_output_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& p) { return read_file(p); }
  static void put(const std::string& p, const std::string& text) { write_file(p, text); }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  static bool write_whole(const std::string& p, const std::string& text, int input_fd = -1) {
    output_file out(4096);
    if (!out.create(p, input_fd)) return false;
    // More than the buffer, in pieces.
    for (std::size_t at = 0; at < text.size(); at += 1000)
      out.write(text.data() + at, std::min<std::size_t>(1000, text.size() - at));
    return out.commit();
  }
  fs::path dir_;
};

TEST_F(OutputFileStream, CreatesAndReplacesWhole) {
  const std::string big(10000, 'x');
  std::string p = path("STATIS.LOG");
  ASSERT_TRUE(write_whole(p, "first\n\xB3"));
  EXPECT_EQ(contents(p), "first\n\xB3");
  ASSERT_TRUE(write_whole(p, big));
  EXPECT_EQ(contents(p), big);
  EXPECT_EQ(entries(), 1u);  // no temporary file left
}

TEST_F(OutputFileStream, ReplacesThroughALinkAndKeepsTheMode) {
  std::string p = path("real");
  put(p, "old");
  ::chmod(p.c_str(), 0640);
  fs::create_symlink("real", path("link"));
  ASSERT_TRUE(write_whole(path("link"), "new"));
  EXPECT_TRUE(fs::is_symlink(path("link")));
  EXPECT_EQ(contents(p), "new");
  struct stat info;
  ASSERT_EQ(::stat(p.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(OutputFileStream, AnUnfinishedFileLeavesTheEarlierOne) {
  std::string p = path("STATIS.LOG");
  put(p, "old");
  {
    output_file out(4096);
    ASSERT_TRUE(out.create(p, -1));
    out.write("new", 3);
    ASSERT_TRUE(out.flush());
    EXPECT_EQ(entries(), 2u);  // the temporary file beside it
  }
  EXPECT_EQ(contents(p), "old");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileStream, DevicesAreWrittenInPlace) {
  device_link null_device(dir_, "/dev/null");
  EXPECT_TRUE(write_whole(null_device.link(), "anything"));
  EXPECT_TRUE(fs::is_symlink(null_device.link()));
  device_link full_device(dir_, "/dev/full");
  output_file full(4096);
  ASSERT_TRUE(full.create(full_device.link(), -1));
  full.write("x", 1);
  EXPECT_FALSE(full.flush());
  EXPECT_TRUE(full.failed());
  EXPECT_EQ(full.failure(), "writing /dev/full: No space left on device");
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(entries(), 2u);  // the two links, nothing beside them
}

TEST_F(OutputFileStream, WhatCannotBeCreated) {
  std::string input = path("STATIS.DAT");
  put(input, "records");
  int fd = ::open(input.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  fs::create_symlink("STATIS.DAT", path("link.dat"));
  fs::create_hard_link(input, path("hard.dat"));
  fs::create_directory(path("sub"));
  const std::string refused[] = {
      input,                                  // the input itself
      (dir_ / "." / "STATIS.DAT").string(),   // spelt otherwise
      path("link.dat"),                       // through a link
      path("hard.dat"),                       // another name of the same file
      path("sub"),                            // a directory
      path("missing/STATIS.LOG"),             // no such directory
      "",
  };
  for (const std::string& p : refused) {
    output_file out(4096);
    EXPECT_FALSE(out.create(p, fd)) << p;
  }
  ::close(fd);
  EXPECT_EQ(contents(input), "records");
  EXPECT_EQ(entries(), 4u);  // nothing new beside them
}

// Checked as a user that permissions bind: root, the tests' user in CI,
// writes whatever they say, so a child process drops to an ordinary user.
TEST_F(OutputFileStream, ReadOnlyFilesAndDirectoriesAreRefused) {
  // A read-only file in a directory open to all, and a directory that the
  // ordinary user may not write.
  fs::create_directory(path("open"));
  fs::create_directory(path("locked"));
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path("open").c_str(), 0777);
  ::chmod(path("locked").c_str(), ::geteuid() == 0 ? 0755 : 0555);
  std::string p = path("open/STATIS.LOG");
  put(p, "old");
  ::chmod(p.c_str(), 0444);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    int failures = 0;
    output_file read_only(4096);
    if (read_only.create(p, -1)) failures |= 1;
    output_file in_locked_directory(4096);
    if (in_locked_directory.create(path("locked/NEW.LOG"), -1)) failures |= 2;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the read-only file, 2: the locked directory";
  EXPECT_EQ(contents(p), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(path("open")), {}), 1);
  EXPECT_TRUE(fs::is_empty(path("locked")));
}

// What a signal would remove: the temporary file while it exists, nothing
// once it has taken its name or is gone.
TEST_F(OutputFileStream, ASignalWouldRemoveTheTemporaryFileWhileItExists) {
  std::string p = path("STATIS.LOG");
  ASSERT_TRUE(files_removed_on_signal().empty());
  {
    output_file out(4096);
    ASSERT_TRUE(out.create(p));
    const std::vector<std::string> registered = files_removed_on_signal();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_TRUE(fs::exists(registered[0]));
    EXPECT_NE(registered[0], p);
    EXPECT_EQ(fs::path(registered[0]).parent_path(), dir_);
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(files_removed_on_signal().empty());
  }
  std::string abandoned_temp;
  {
    output_file abandoned(4096);
    ASSERT_TRUE(abandoned.create(p));
    ASSERT_EQ(files_removed_on_signal().size(), 1u);
    abandoned_temp = files_removed_on_signal()[0];
  }
  EXPECT_FALSE(fs::exists(abandoned_temp));
  EXPECT_TRUE(files_removed_on_signal().empty());
  device_link null_device(dir_, "/dev/null");
  output_file device(4096);
  ASSERT_TRUE(device.create(null_device.link()));
  EXPECT_TRUE(files_removed_on_signal().empty());  // written in place: no temporary file
  EXPECT_EQ(entries(), 2u);
}

}  // namespace
}  // namespace edge

namespace edge {
namespace {

// A file made ahead of its turn: complete, it is written out and closed,
// the earlier file still in place; its commit only renames it; dropped,
// it leaves the earlier file and nothing else.
TEST(OutputFileAhead, CompleteThenCommitOrDrop) {
  scratch_directory dir("output_file_ahead_test");
  const std::string p = dir.path("settimana.html");
  write_file(p, "last week\n");
  {
    output_file out(16);
    ASSERT_TRUE(out.create(p));
    out.write("this week, longer than the buffer\n", 34);
    EXPECT_TRUE(out.complete());
    EXPECT_TRUE(out.complete());  // once done, done
    EXPECT_EQ(read_file(p), "last week\n");
    EXPECT_EQ(dir.entries(), 2u);  // its temporary file beside it
    EXPECT_EQ(files_removed_on_signal().size(), 1u);
    EXPECT_TRUE(out.commit());
    EXPECT_EQ(read_file(p), "this week, longer than the buffer\n");
    EXPECT_EQ(dir.entries(), 1u);
    EXPECT_TRUE(files_removed_on_signal().empty());
  }
  {
    output_file out(0);
    ASSERT_TRUE(out.create(p));
    out.write("dropped\n", 8);
    EXPECT_TRUE(out.complete());
  }
  EXPECT_EQ(read_file(p), "this week, longer than the buffer\n");
  EXPECT_EQ(dir.entries(), 1u);
  EXPECT_TRUE(files_removed_on_signal().empty());
  // A failure to write out fails complete() and commit() alike, and leaves
  // nothing.
  if (fs::exists("/dev/full")) {
    output_file out(0);
    ASSERT_TRUE(out.create("/dev/full"));
    out.write("x", 1);
    EXPECT_FALSE(out.complete());
    EXPECT_FALSE(out.commit());
    EXPECT_NE(out.failure(), "");
  }
}

// A writer that finds its output going wrong drops it and starts again: the
// first try leaves nothing, not even its failure; a device is written in
// place, which a writer must know since nothing written there comes back.
TEST(OutputFileAhead, DroppedAndMadeAgain) {
  scratch_directory dir("output_file_again_test");
  const std::string p = dir.path("settimana.html");
  write_file(p, "last week\n");
  output_file out(16);
  ASSERT_TRUE(out.create(p));
  EXPECT_FALSE(out.in_place());
  out.write("first try, longer than the buffer\n", 34);
  out.drop();
  EXPECT_EQ(read_file(p), "last week\n");
  EXPECT_EQ(dir.entries(), 1u);
  EXPECT_TRUE(files_removed_on_signal().empty());
  ASSERT_TRUE(out.create(p));
  out.write("second\n", 7);
  EXPECT_TRUE(out.complete());
  EXPECT_TRUE(out.commit());
  EXPECT_EQ(read_file(p), "second\n");
  EXPECT_EQ(dir.entries(), 1u);

  if (fs::exists("/dev/full")) {
    output_file full(0);
    ASSERT_TRUE(full.create("/dev/full"));
    EXPECT_TRUE(full.in_place());
    full.write("x", 1);
    EXPECT_FALSE(full.complete());
    full.drop();  // the failure forgotten with the rest
    EXPECT_EQ(full.failure(), "");
    EXPECT_FALSE(full.failed());
  }
}

// What a file made ahead was made from, against what is there at its turn.
TEST(OutputFileAhead, TheTargetsStateTellsAReplacementFromTheSameFile) {
  scratch_directory dir("output_file_ahead_test");
  const std::string p = dir.path("REPORT.TXT");
  const output_target missing = output_target_of(p);
  EXPECT_FALSE(missing.exists);
  EXPECT_EQ(output_target_of(p), missing);
  ASSERT_EQ(replace_file(p, "one\n"), write_status::ok);
  const output_target first = output_target_of(p);
  EXPECT_TRUE(first.exists && first.regular);
  EXPECT_NE(first, missing);
  EXPECT_EQ(output_target_of(p), first);
  ASSERT_EQ(replace_file(p, "one\n"), write_status::ok);  // the same text, another file
  EXPECT_NE(output_target_of(p), first);
  const output_target second = output_target_of(p);
  ASSERT_EQ(append_file(p, "two\n"), write_status::ok);  // the same file, changed
  EXPECT_NE(output_target_of(p), second);
  EXPECT_FALSE(output_target_of("/dev/null").regular);
}

}  // namespace
}  // namespace edge
