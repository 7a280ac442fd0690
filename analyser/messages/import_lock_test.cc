#include "messages/import_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/test_console.h"
#include "edge/signal_cleanup.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using edge::new_empty_file;
using edge::write_status;

TEST(ImportLock, LockNames) {
  struct {
    const char* import_file;
    const char* lock;
  } cases[] = {
      {"mail.in", "mail.lck"},
      {"/var/ax25/fbb/mail/mail.in", "/var/ax25/fbb/mail/mail.lck"},
      {"MAIL.IN", "MAIL.lck"},
      {"mail", "mail.lck"},
      {"fbb.d/mail", "fbb.d/mail.lck"},
      {"C:\\FBB.7\\MAIL.IN", "C:\\FBB.7\\MAIL.lck"},
      {"mail.in.txt", "mail.in.lck"},
  };
  for (const auto& c : cases) EXPECT_EQ(import_lock_path(c.import_file), c.lock) << c.import_file;
}

// An import directory, with the BBS's lock of mail.in there when asked, and
// a wait whose pauses are counted instead of waited.
struct lock_bench {
  scratch_directory dir{"import_lock_test"};
  test_console screen;
  import_lock_wait wait;
  int pauses = 0;
  int released_after = -1;  // pauses until the other holder removes the lock

  lock_bench() {
    wait.pause = [this] {
      if (++pauses == released_after) fs::remove(lock());
    };
  }
  std::string import_file() const { return dir.path("mail.in"); }
  std::string lock() const { return dir.path("mail.lck"); }
  write_status append(const std::string& text) {
    return append_import_file(import_file(), text, new_empty_file::keep, {screen, wait});
  }
};

TEST(ImportLock, HeldWhileTakenAndGoneAfterTheAppend) {
  lock_bench bench;
  {
    import_lock lock(bench.import_file(), bench.wait, bench.screen);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(fs::exists(bench.lock()));
    // A second writer waits for it.
    bench.wait.seconds = 3;
    import_lock second(bench.import_file(), bench.wait, bench.screen);
    EXPECT_FALSE(second.held());
    EXPECT_EQ(bench.pauses, 3);
  }
  EXPECT_FALSE(fs::exists(bench.lock()));
  bench.screen.transcript.clear();

  write_file(bench.import_file(), "earlier\n");
  EXPECT_EQ(bench.append("message\n"), write_status::ok);
  EXPECT_EQ(read_file(bench.import_file()), "earlier\nmessage\n");
  EXPECT_FALSE(fs::exists(bench.lock()));
  EXPECT_EQ(bench.screen.transcript, "");
}

// A sysop's MAIL.IN may be a link to the BBS's import file, which the BBS
// deletes after every import: the lock goes beside the file the link names,
// where the BBS looks for it, and the message lands there.
TEST(ImportLock, ThroughALinkTheLockIsBesideTheFileItNames) {
  lock_bench bench;
  fs::create_directory(bench.dir.path("bbs"));
  const std::string link = bench.dir.path("MAIL.IN");
  fs::create_symlink("bbs/mail.in", link);
  {
    import_lock lock(link, bench.wait, bench.screen);
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(fs::exists(bench.dir.path("bbs/mail.lck")));
    EXPECT_FALSE(fs::exists(bench.dir.path("MAIL.lck")));
    // A signal would remove it.
    EXPECT_EQ(edge::files_removed_on_signal(),
              std::vector<std::string>{bench.dir.path("bbs/mail.lck")});
  }
  EXPECT_TRUE(edge::files_removed_on_signal().empty());
  EXPECT_EQ(append_import_file(link, "message\n", new_empty_file::keep, {bench.screen, bench.wait}),
            write_status::ok);
  EXPECT_EQ(read_file(bench.dir.path("bbs/mail.in")), "message\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(bench.dir.entries(), 2u);  // the link and the folder, no lock
}

TEST(ImportLock, WaitsForTheLockOfTheBbs) {
  struct {
    const char* what;
    int released_after;  // pauses; -1: never
    int pauses;
    bool lock_left;      // the other holder's lock is still there
    const char* said;
  } cases[] = {
      {"released after two seconds: the append waits and lands", 2, 2, false, ""},
      {"released at the last second", 60, 60, false, ""},
      {"a lock that stays: the append goes on after a minute, saying so", -1, 60, true,
       "\nAttesi 60 secondi la rimozione di @LOCK@: scrivo comunque\n"},
  };
  for (const auto& c : cases) {
    lock_bench bench;
    bench.released_after = c.released_after;
    write_file(bench.lock(), "");
    EXPECT_EQ(bench.append("message\n"), write_status::ok) << c.what;
    EXPECT_EQ(read_file(bench.import_file()), "message\n") << c.what;
    EXPECT_EQ(bench.pauses, c.pauses) << c.what;
    EXPECT_EQ(fs::exists(bench.lock()), c.lock_left) << c.what;
    std::string said = c.said;
    if (said.find("@LOCK@") != std::string::npos)
      said.replace(said.find("@LOCK@"), 6, bench.lock());
    EXPECT_EQ(bench.screen.transcript, said) << c.what;
  }
}

// The BBS looks for the lock before it begins an import: one already under
// way when the lock is taken deletes mail.in after the append. The
// messages are then written again, to the file made anew, still under the
// lock; the earlier text that the BBS took with it is not repeated.
TEST(ImportLock, AFileDeletedAfterTheAppendIsWrittenAgain) {
  struct {
    const char* what;
    int deletions;  // by the BBS, right after each of the first appends
    const char* left;
    write_status status;
  } cases[] = {
      {"left alone", 0, "earlier\nmessage\n", write_status::ok},
      {"deleted once", 1, "message\n", write_status::ok},
      {"deleted twice", 2, "message\n", write_status::ok},
      {"deleted after every append", 100, nullptr, write_status::write_failed},
  };
  for (const auto& c : cases) {
    lock_bench bench;
    write_file(bench.import_file(), "earlier\n");
    int appends = 0;
    bool lock_held = true;
    import_lock_context context{bench.screen, bench.wait};
    context.after_append = [&] {
      lock_held = lock_held && fs::exists(bench.lock());
      if (++appends <= c.deletions) fs::remove(bench.import_file());
    };
    std::string failure;
    EXPECT_EQ(append_import_file(bench.import_file(), "message\n", new_empty_file::keep, context,
                                 &failure),
              c.status)
        << c.what;
    EXPECT_TRUE(lock_held) << c.what;
    EXPECT_FALSE(fs::exists(bench.lock())) << c.what;
    if (c.left != nullptr) {
      EXPECT_EQ(appends, c.deletions + 1) << c.what;
      EXPECT_EQ(read_file(bench.import_file()), c.left) << c.what;
    } else {
      EXPECT_EQ(failure, "appending to " + bench.import_file() +
                             ": the file was deleted after each of 3 appends")
          << c.what;
    }
  }
}

TEST(ImportLock, ALockThatCannotBeCreatedIsAWriteFailure) {
  lock_bench bench;
  const std::string import_file = bench.dir.path("missing/mail.in");
  std::string failure;
  EXPECT_EQ(append_import_file(import_file, "message\n", new_empty_file::keep,
                               {bench.screen, bench.wait}, &failure),
            write_status::open_failed);
  EXPECT_EQ(failure, "cannot create the lock " + bench.dir.path("missing/mail.lck") +
                         " of the import file: No such file or directory");
  EXPECT_EQ(bench.pauses, 0);
  EXPECT_EQ(bench.dir.entries(), 0u);
}

// A full disk, as the file size limit shows it: the append fails and is
// cut back, and the lock goes all the same.
TEST(ImportLock, GoneAfterAFailedAppend) {
  lock_bench bench;
  write_file(bench.import_file(), "earlier\n");
  write_status status;
  {
    file_size_limit full(1024);
    ASSERT_TRUE(full.ok());
    status = bench.append(std::string(4000, 'm'));
  }
  EXPECT_EQ(status, write_status::write_failed);
  EXPECT_EQ(read_file(bench.import_file()), "earlier\n");
  EXPECT_FALSE(fs::exists(bench.lock()));
}

TEST(ImportLock, NoLockWhereItWouldBeWrong) {
  // A device is not the BBS's file.
  lock_bench bench;
  {
    device_link null_device(bench.dir.path(), "/dev/null");
    import_lock lock(null_device.link(), bench.wait, bench.screen);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.cannot_create());
    EXPECT_FALSE(fs::exists("/dev/null.lck"));
    EXPECT_FALSE(fs::exists(bench.dir.path("null.lck")));
  }
  // An import file named like its own lock would go with the lock.
  const std::string named_like_it = bench.dir.path("mail.lck");
  write_file(named_like_it, "messages\n");
  {
    import_lock lock(named_like_it, bench.wait, bench.screen);
    EXPECT_FALSE(lock.held());
  }
  EXPECT_EQ(read_file(named_like_it), "messages\n");
  EXPECT_EQ(bench.pauses, 0);
}

// How a child that holds the lock ends when `signal_number` comes.
struct signal_outcome {
  bool killed_by_it = false;
  int exit_code = -1;
  bool lock_left = false;
};

signal_outcome signal_while_held(int signal_number, void (*before)(int)) {
  lock_bench bench;
  pid_t child = ::fork();
  if (child == 0) {
    before(signal_number);
    {
      import_lock lock(bench.import_file(), bench.wait, bench.screen);
      if (!lock.held()) ::_exit(10);
      ::raise(signal_number);
    }
    ::_exit(0);
  }
  int status = 0;
  signal_outcome outcome;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return outcome;
  outcome.killed_by_it = WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
  outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.lock_left = fs::exists(bench.lock());
  return outcome;
}

void default_action(int signal_number) { ::signal(signal_number, SIG_DFL); }
void ignored(int signal_number) { ::signal(signal_number, SIG_IGN); }
void own_handler(int signal_number) {
  ::signal(signal_number, [](int) { ::_exit(7); });
}

TEST(ImportLock, ASignalRemovesTheLockThenActsAsBefore) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    signal_outcome killed = signal_while_held(signal_number, default_action);
    EXPECT_TRUE(killed.killed_by_it) << signal_number;
    EXPECT_FALSE(killed.lock_left) << signal_number;
    // An ignored signal stays ignored: the lock goes when the append is done.
    signal_outcome kept = signal_while_held(signal_number, ignored);
    EXPECT_EQ(kept.exit_code, 0) << signal_number;
    EXPECT_FALSE(kept.lock_left) << signal_number;
    // A handler of the program's own runs after the lock is gone.
    signal_outcome handled = signal_while_held(signal_number, own_handler);
    EXPECT_EQ(handled.exit_code, 7) << signal_number;
    EXPECT_FALSE(handled.lock_left) << signal_number;
  }
}

TEST(ImportLock, TheHandlersAreThereOnlyWhileTheLockIsHeld) {
  lock_bench bench;
  struct sigaction before, during, after;
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &before), 0);
  {
    import_lock lock(bench.import_file(), bench.wait, bench.screen);
    ASSERT_TRUE(lock.held());
    ::sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  ::sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace morvek
