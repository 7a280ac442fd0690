// Links that another user planted in a folder open to others are not
// followed: root would otherwise replace or append to whatever file they
// name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "edge/output_file.h"
#include "edge/output_file_calls.h"
#include "edge/test_files.h"

namespace edge {
namespace {

namespace fs = std::filesystem;

// The planter: nobody.
constexpr uid_t planter = 65534;

// How a file is written: replaced whole (the report, the pages), replaced
// in pieces (the extractor's list), or appended to (the import file, the
// per-station files, the /U file).
enum class way { replace, stream, append };

const char* name_of(way w) {
  return w == way::replace ? "replaced" : w == way::stream ? "in pieces" : "appended";
}

// The write, and what it said when it failed; "" when it succeeded.
std::string write_by(way w, const std::string& path) {
  std::string failure;
  switch (w) {
    case way::replace:
      if (replace_file(path, "new\n", &failure) == write_status::ok) return "";
      return failure.empty() ? "failed" : failure;
    case way::stream: {
      output_file out(4096);
      if (!out.create(path)) return (out.refused() ? "refused: " : "") + out.failure();
      out.write("new\n", 4);
      return out.commit() ? "" : out.failure();
    }
    case way::append:
      // A refusal is a write that failed: the caller gives the message of a
      // file that could not be written.
      if (append_file(path, "new\n", new_empty_file::remove, &failure) == write_status::ok)
        return "";
      return failure.empty() ? "failed" : failure;
  }
  return "";
}

class PlantedLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a link of another user can be made only as root";
    ::chmod(dir_.c_str(), 0755);
    // The file that root alone may read and write, outside any open folder.
    write_file(path("secret"), "secret\n");
    ::chmod(path("secret").c_str(), 0600);
  }
  std::string path(const std::string& name) const { return scratch_.path(name); }
  // A folder with that mode and owner (and group 4242).
  void folder(const std::string& name, mode_t mode, uid_t owner) {
    fs::create_directories(path(name));
    ASSERT_EQ(::chown(path(name).c_str(), owner, 4242), 0);
    ASSERT_EQ(::chmod(path(name).c_str(), mode), 0);
  }
  // A link at `name` to `to`, made by `owner`.
  void link(const std::string& name, const std::string& to, uid_t owner) {
    fs::create_symlink(to, path(name));
    ASSERT_EQ(::lchown(path(name).c_str(), owner, owner), 0);
  }
  scratch_directory scratch_{"output_file_link_test"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(PlantedLink, ALinkOfAnotherUserInAFolderOpenToOthersIsRefused) {
  const struct {
    const char* what;
    mode_t mode;
  } open_folders[] = {
      {"open to all", 0777},
      {"open to its group", 0775},
      {"sticky and open to all, as /tmp", 01777},
      {"its owner's alone", 0755},  // root, who owns it, may write it
  };
  for (const auto& f : open_folders) {
    for (way w : {way::replace, way::stream, way::append}) {
      SCOPED_TRACE(std::string(f.what) + ", " + name_of(w));
      folder("www", f.mode, 0);
      link("www/index.html", "../secret", planter);
      std::string said = write_by(w, path("www/index.html"));
      const std::string reason = "will not follow " + path("www/index.html") + ": a link of uid " +
                                 std::to_string(planter) + " in " + path("www") +
                                 ", a folder others may write, made neither by root nor by the "
                                 "folder's owner";
      EXPECT_EQ(said, (w == way::stream ? "refused: " : "") + reason);
      EXPECT_EQ(read_file(path("secret")), "secret\n");
      EXPECT_TRUE(fs::is_symlink(path("www/index.html")));
      EXPECT_EQ(std::distance(fs::directory_iterator(path("www")), {}), 1);  // nothing beside it
      // /C names it beforehand; the BBS's lock goes beside the link, not
      // beside the file it names.
      EXPECT_EQ(new_file_refusal(path("www/index.html")), reason);
      EXPECT_EQ(followed_links(path("www/index.html")), path("www/index.html"));
      fs::remove_all(path("www"));
    }
  }
}

// Every link of a chain, and a link that stands for a folder on the way.
TEST_F(PlantedLink, EveryLinkOnTheWay) {
  folder("www", 0777, 0);
  folder("private", 0700, 0);
  write_file(path("private/page.html"), "private\n");
  link("www/mail.in", "../secret", planter);
  link("MAIL.IN", "www/mail.in", 0);  // root's own link, to the planted one
  link("www/pages", "../private", planter);
  link("www/later.in", "../private/new.in", planter);  // names no file yet
  const struct {
    const char* what;
    const char* path;
    const char* refused_link;
  } cases[] = {
      {"a chain of links", "MAIL.IN", "www/mail.in"},
      {"a folder on the way", "www/pages/page.html", "www/pages"},
      {"a link that names no file yet", "www/later.in", "www/later.in"},
  };
  for (const auto& c : cases) {
    for (way w : {way::replace, way::stream, way::append}) {
      SCOPED_TRACE(std::string(c.what) + ", " + name_of(w));
      const std::string said = write_by(w, path(c.path));
      EXPECT_NE(said.find("will not follow " + path(c.refused_link) + ": a link of uid 65534"),
                std::string::npos)
          << said;
    }
  }
  EXPECT_EQ(read_file(path("secret")), "secret\n");
  EXPECT_EQ(read_file(path("private/page.html")), "private\n");
  EXPECT_FALSE(fs::exists(path("private/new.in")));
  EXPECT_EQ(std::distance(fs::directory_iterator(path("private")), {}), 1);
  EXPECT_EQ(followed_links(path("MAIL.IN")), path("www/mail.in"));
}

// The links that are followed as before: root's, the folder owner's (also
// one that names no file yet, as the BBS's import file is after an import),
// any in a folder that no one may write, and one of the user that runs the
// program.
TEST_F(PlantedLink, TheLinksThatAreFollowed) {
  const struct {
    const char* what;
    mode_t mode;
    uid_t folder_owner;
    uid_t link_owner;
    bool file_there;
  } cases[] = {
      {"root's link in a folder open to all", 0777, 0, 0, true},
      {"the folder owner's link", 0755, planter, planter, true},
      {"the folder owner's link in a folder open to all", 01777, planter, planter, true},
      {"the folder owner's link that names no file yet", 0775, planter, planter, false},
      {"a folder no one may write", 0555, 0, planter, true},
  };
  for (const auto& c : cases) {
    for (way w : {way::replace, way::stream, way::append}) {
      SCOPED_TRACE(std::string(c.what) + ", " + name_of(w));
      fs::create_directory(path("bbs"));
      if (c.file_there) write_file(path("bbs/mail.in"), "old\n");
      folder("www", 0755, 0);
      link("www/mail.in", "../bbs/mail.in", c.link_owner);
      ASSERT_EQ(::chown(path("www").c_str(), c.folder_owner, 4242), 0);
      ASSERT_EQ(::chmod(path("www").c_str(), c.mode), 0);
      EXPECT_EQ(write_by(w, path("www/mail.in")), "");
      EXPECT_EQ(read_file(path("bbs/mail.in")),
                w == way::append && c.file_there ? "old\nnew\n" : "new\n");
      EXPECT_TRUE(fs::is_symlink(path("www/mail.in")));
      EXPECT_EQ(new_file_refusal(path("www/mail.in")), "");
      fs::remove_all(path("www"));
      fs::remove_all(path("bbs"));
    }
  }

  // An ordinary user follows its own link in a folder open to all: it
  // could write the file anyway.
  folder("www", 0777, 0);
  fs::create_directory(path("bbs"));
  ::chmod(path("bbs").c_str(), 0777);
  link("www/mail.in", "../bbs/mail.in", planter);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(planter) != 0 || ::setuid(planter) != 0) ::_exit(99);
    ::_exit(write_by(way::append, path("www/mail.in")).empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(path("bbs/mail.in")), "new\n");
}

// The file is opened where the walk of the links ended, and never through
// a link found there: one planted between the walk and the opening (in
// place of the file, or of a file that was not there yet) is not followed.
TEST(LinkPlantedAfterTheWalk, IsNotFollowedByTheOpening) {
  scratch_directory scratch{"output_file_link_test"};
  write_file(scratch.path("secret"), "secret\n");
  fs::create_symlink("secret", scratch.path("mail.in"));
  bool created = false;
  EXPECT_EQ(file_calls::open_for_append(scratch.path("mail.in"), created), file_calls::no_file);
  EXPECT_FALSE(created);
  fs::create_symlink("nothing-yet", scratch.path("new.in"));
  EXPECT_EQ(file_calls::open_for_append(scratch.path("new.in"), created), file_calls::no_file);
  EXPECT_FALSE(fs::exists(scratch.path("nothing-yet")));
  device_link null_device(scratch.path(), "/dev/null");
  EXPECT_EQ(file_calls::open_in_place(null_device.link()), file_calls::no_file);
  EXPECT_EQ(read_file(scratch.path("secret")), "secret\n");
}

}  // namespace
}  // namespace edge
