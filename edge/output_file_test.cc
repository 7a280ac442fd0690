#include "edge/output_file.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "edge/test_files.h"
#include "edge/write_loop.h"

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

// Runs `body` as an ordinary user when the tests run as root, who writes
// into read-only directories anyway; its exit code.
template <typename Body>
int as_ordinary_user(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file replaced, as the report and the pages are (replace_file) and as
// the extractor's list is (output_file, in pieces).
bool replace_both_ways(const std::string& p, bool in_pieces) {
  if (!in_pieces) return replace_file(p, "new\n") == write_status::ok;
  output_file out(4096);
  if (!out.create(p)) return false;
  out.write("new", 3);
  out.write("\n", 1);
  return out.commit();
}

struct owner_and_mode {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

owner_and_mode owner_of(const std::string& p) {
  struct stat info {};
  ::stat(p.c_str(), &info);
  return {info.st_uid, info.st_gid, info.st_mode & 07777};
}

// The web server reads the page through its group: the new file has the
// owner, the group and the mode of the one it replaces. Root may give any
// owner; an ordinary user keeps what the system lets it keep (the group of
// a group it belongs to) and writes the file all the same.
TEST_F(OutputFile, AReplacedFileKeepsItsOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const struct {
    const char* what;
    owner_and_mode before;
  } cases[] = {
      {"nobody:nogroup 0640", {65534, 65534, 0640}},
      {"root:nogroup 0604", {0, 65534, 0604}},
      {"a setgid mode", {65534, 4242, 02640}},
  };
  for (const auto& c : cases) {
    for (bool in_pieces : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (in_pieces ? ", in pieces" : ", whole"));
      const std::string p = path("rapporto.txt");
      put(p, "old\n");
      ASSERT_EQ(::chown(p.c_str(), c.before.uid, c.before.gid), 0);
      ASSERT_EQ(::chmod(p.c_str(), c.before.mode), 0);
      ASSERT_TRUE(replace_both_ways(p, in_pieces));
      EXPECT_EQ(contents(p), "new\n");
      const owner_and_mode after = owner_of(p);
      EXPECT_EQ(after.uid, c.before.uid);
      EXPECT_EQ(after.gid, c.before.gid);
      EXPECT_EQ(after.mode, c.before.mode);
      EXPECT_EQ(entries(), 1u);
    }
  }

  // As an ordinary user in a folder open to it: root's file, group 4242
  // (one of the user's groups) and mode 0666, is replaced; the owner is
  // the user's now, the group and the mode stay.
  fs::create_directory(path("open"));
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path("open").c_str(), 0777);
  const std::string p = path("open/STATIS.LOG");
  for (bool in_pieces : {false, true}) {
    put(p, "old\n");
    ASSERT_EQ(::chown(p.c_str(), 0, 4242), 0);
    ASSERT_EQ(::chmod(p.c_str(), 0666), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t groups[] = {4242};
      if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(99);
      ::_exit(replace_both_ways(p, in_pieces) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << (in_pieces ? "in pieces" : "whole");
    EXPECT_EQ(contents(p), "new\n");
    const owner_and_mode after = owner_of(p);
    EXPECT_EQ(after.uid, 65534u);
    EXPECT_EQ(after.gid, 4242u);
    EXPECT_EQ(after.mode, 0666u);
  }
}

// A failure of a replacement or an append, and what it says.
struct failure_case {
  std::string path;
  write_status status;
  std::string failure;
};

TEST_F(OutputFile, ReplaceFailuresKeepTheEarlierFile) {
  device_link full(dir_, "/dev/full");
  const failure_case cases[] = {
      {path("missing/REPORT"), write_status::open_failed,
       "cannot create a file in " + path("missing") + ": No such file or directory"},
      {dir_.string(), write_status::open_failed,
       "cannot replace " + dir_.string() + ": Is a directory"},
      {full.link(), write_status::write_failed, "writing /dev/full: No space left on device"},
      {"", write_status::open_failed, "no file name given"},
  };
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(replace_file(c.path, "x", &failure), c.status) << c.path;
    EXPECT_EQ(failure, c.failure) << c.path;
  }
  EXPECT_TRUE(fs::is_symlink(full.link()));

  // A directory that takes no new file (its report open to all), and a file
  // that may not be written.
  std::string p = path("REPORT");
  put(p, "old");
  ::chmod(p.c_str(), 0666);
  fs::create_directory(path("open"));
  std::string read_only = path("open/REPORT");
  put(read_only, "old");
  ::chmod(read_only.c_str(), 0444);
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path("open").c_str(), 0777);
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  const int failures = as_ordinary_user([&] {
    int failed = 0;
    std::string failure;
    if (replace_file(p, "new", &failure) != write_status::open_failed ||
        failure != "cannot create a file in " + dir_.string() + ": Permission denied")
      failed |= 1;
    if (replace_file(read_only, "new", &failure) != write_status::open_failed ||
        failure != "cannot replace " + read_only + ": Permission denied")
      failed |= 2;
    return failed;
  });
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(failures, 0) << "1: the read-only directory, 2: the read-only file";
  EXPECT_EQ(contents(p), "old");
  EXPECT_EQ(contents(read_only), "old");
}

TEST_F(OutputFile, ALinkThatNamesNoFileYetIsWrittenThrough) {
  // The BBS deletes its import file after every import: a link to it names
  // nothing until the next message is appended.
  fs::create_directory(path("bbs"));
  fs::create_symlink("bbs/mail.in", path("MAIL.IN"));
  fs::create_symlink(path("MAIL.IN"), path("LINK.TO.LINK"));  // a chain, absolute
  fs::create_symlink("bbs/rapporto.txt", path("REPORT.TXT"));
  fs::create_symlink("nodir/x", path("NOWHERE"));

  EXPECT_EQ(append_file(path("LINK.TO.LINK"), "one\n"), write_status::ok);
  EXPECT_EQ(append_file(path("MAIL.IN"), "two\n"), write_status::ok);
  EXPECT_EQ(contents(path("bbs/mail.in")), "one\ntwo\n");
  EXPECT_EQ(replace_file(path("REPORT.TXT"), "report\n"), write_status::ok);
  EXPECT_EQ(contents(path("bbs/rapporto.txt")), "report\n");
  for (const char* link : {"MAIL.IN", "LINK.TO.LINK", "REPORT.TXT"})
    EXPECT_TRUE(fs::is_symlink(path(link))) << link;
  EXPECT_EQ(followed_links(path("LINK.TO.LINK")), path("bbs/mail.in"));

  // What a failure leaves: the link, and nothing where it points.
  std::string failure;
  EXPECT_EQ(append_file(path("NOWHERE"), "x", new_empty_file::remove, &failure),
            write_status::open_failed);
  EXPECT_EQ(failure,
            "cannot open " + path("nodir/x") + " to append to it: No such file or directory");
  EXPECT_EQ(replace_file(path("NOWHERE"), "x", &failure), write_status::open_failed);
  EXPECT_EQ(failure, "cannot create a file in " + path("nodir") + ": No such file or directory");
  EXPECT_TRUE(fs::is_symlink(path("NOWHERE")));
  // A failed append that created the file removes the file, not the link.
  device_link full(dir_, "/dev/full");
  fs::create_symlink("bbs/new.log", path("NEW.LOG"));
  {
    file_size_limit limit(2);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(append_file(path("NEW.LOG"), "too long"), write_status::write_failed);
  }
  EXPECT_TRUE(fs::is_symlink(path("NEW.LOG")));
  EXPECT_FALSE(fs::exists(path("bbs/new.log")));
}

TEST(WriteLoop, EveryPieceIsWrittenAndACallThatWritesNothingIsAFailure) {
  struct {
    const char* what;
    std::vector<write_piece> calls;  // what each call gives, then all of the rest
    write_loop_result result;
    std::size_t written;
  } cases[] = {
      {"all at once", {}, write_loop_result::ok, 10},
      {"in short pieces",
       {{write_piece::written, 3}, {write_piece::written, 4}},
       write_loop_result::ok,
       10},
      {"interrupted, then called again",
       {{write_piece::interrupted}, {write_piece::written, 5}},
       write_loop_result::ok,
       10},
      {"an error",
       {{write_piece::written, 2}, {write_piece::failed}},
       write_loop_result::failed,
       2},
      // Before, such a device was written to for ever.
      {"nothing written",
       {{write_piece::written, 2}, {write_piece::written, 0}},
       write_loop_result::no_progress,
       2},
  };
  for (const auto& c : cases) {
    const std::string text = "0123456789";
    std::string out;
    std::size_t call = 0;
    write_loop_result result =
        write_fully(text.data(), text.size(), [&](const char* data, std::size_t size) {
          EXPECT_LT(call, 10u) << c.what << ": called again and again";
          if (call >= 10) return write_piece{write_piece::failed};
          write_piece piece =
              call < c.calls.size() ? c.calls[call] : write_piece{write_piece::written, size};
          ++call;
          if (piece.kind == write_piece::written) out.append(data, piece.size);
          return piece;
        });
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(out, text.substr(0, c.written)) << c.what;
  }
}

TEST_F(OutputFile, WhereNoNewFileCanBeMade) {
  put(path("file"), "");
  EXPECT_EQ(new_file_refusal(path("REPORT.TXT")), "");
  EXPECT_EQ(new_file_refusal(path("missing/REPORT.TXT")),
            "cannot create a file in " + path("missing") + ": No such file or directory");
  EXPECT_EQ(new_file_refusal(path("file/REPORT.TXT")),
            "cannot create a file in " + path("file") + ": Not a directory");
  fs::create_symlink("missing/mail.in", path("MAIL.IN"));
  EXPECT_EQ(new_file_refusal(path("MAIL.IN")),
            "cannot create a file in " + path("missing") + ": No such file or directory");
  fs::create_directory(path("locked"));
  ::chmod(dir_.c_str(), 0755);
  ::chmod(path("locked").c_str(), 0555);
  const std::string locked = path("locked/REPORT.TXT");
  EXPECT_EQ(as_ordinary_user([&] {
              return new_file_refusal(locked) ==
                             "cannot create a file in " + path("locked") + ": Permission denied"
                         ? 0
                         : 1;
            }),
            0);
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
  device_link full(dir_, "/dev/full");
  const failure_case cases[] = {
      {path("missing/X"), write_status::open_failed,
       "cannot open " + path("missing/X") + " to append to it: No such file or directory"},
      {dir_.string(), write_status::open_failed,
       "cannot open " + dir_.string() + " to append to it: Is a directory"},
      {full.link(), write_status::write_failed, "appending to /dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_EQ(append_file(c.path, "x", new_empty_file::remove, &failure), c.status) << c.path;
    EXPECT_EQ(failure, c.failure) << c.path;
  }
  EXPECT_TRUE(fs::is_symlink(full.link()));
}

// The BBS deletes its import file after every import: an import that was
// under way when the append began may delete the file just appended to. The
// file the append wrote tells whether its path still names it.
TEST_F(OutputFile, AnAppendTellsWhetherItsPathStillNamesTheFileWritten) {
  const std::string p = path("mail.in");
  fs::create_directory(path("bbs"));
  const std::string link = path("MAIL.IN");
  fs::create_symlink("bbs/mail.in", link);
  struct {
    const char* what;
    std::string appended_to;
    std::function<void()> meanwhile;
    bool still_named;
  } cases[] = {
      {"left alone", p, [] {}, true},
      {"deleted", p, [&] { fs::remove(p); }, false},
      {"deleted and made anew", p, [&] {
         fs::remove(p);
         put(p, "new\n");
       }, false},
      {"another file renamed over it", p, [&] {
         put(path("other"), "other\n");
         fs::rename(path("other"), p);
       }, false},
      {"another name of it", p, [&] {
         fs::create_hard_link(p, path("second"));
         fs::remove(p);
         fs::rename(path("second"), p);
       }, true},
      {"through a link, left alone", link, [] {}, true},
      {"through a link, the file it names deleted", link, [&] { fs::remove(path("bbs/mail.in")); },
       false},
  };
  for (const auto& c : cases) {
    fs::remove(p);
    fs::remove(path("bbs/mail.in"));
    appended_file written;
    EXPECT_FALSE(written.still_named()) << c.what;  // nothing written yet
    ASSERT_EQ(append_file(c.appended_to, "message\n", new_empty_file::keep, nullptr, &written),
              write_status::ok)
        << c.what;
    c.meanwhile();
    EXPECT_EQ(written.still_named(), c.still_named) << c.what;
  }
  // A device is the same device however often it is written.
  device_link null_device(dir_, "/dev/null");
  appended_file written;
  ASSERT_EQ(append_file(null_device.link(), "x", new_empty_file::keep, nullptr, &written),
            write_status::ok);
  EXPECT_TRUE(written.still_named());
  // A failed append holds nothing.
  device_link full(dir_, "/dev/full");
  EXPECT_EQ(append_file(full.link(), "x", new_empty_file::keep, nullptr, &written),
            write_status::write_failed);
  EXPECT_FALSE(written.still_named());
}

}  // namespace
}  // namespace edge
