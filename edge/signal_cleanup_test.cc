/*
 * Checks the signal cleanup with real signals: a forked child registers files or a terminal and is
 * signalled, and the parent then looks at how the child ended and what it left behind. Tests that
 * need no signal run in the test process itself and look at the handlers, the registered paths and
 * the hook. The table behind them is global to a process, so those tests must free what they
 * register, or a later one would find slots taken and handlers installed.
 */
#include "edge/signal_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "edge/test_files.h"

namespace edge {
namespace {

namespace fs = std::filesystem;

// How a child process ended.
struct ending {
  bool by_signal = false;
  int signal_number = 0;
  int exit_code = -1;
};

// Runs `body` in a child process; a core dump of SIGQUIT is not written.
template <typename Body>
ending in_child(Body body) {
  pid_t child = ::fork();
  if (child == 0) {
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    // When `body` returns, the child leaves by _exit with code 0, so that it neither runs the
    // remaining tests nor the test program's exit handlers.
    body();
    ::_exit(0);
  }
  int status = 0;
  ending result;
  // After a failed fork `child` is -1, which waitpid would take to mean any child, so it is tested
  // first. The untouched result, no signal and exit code -1, then fails the callers' checks.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return result;
  result.by_signal = WIFSIGNALED(status);
  result.signal_number = result.by_signal ? WTERMSIG(status) : 0;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(SignalCleanup, ASignalRemovesWhatIsRegisteredAndEndsTheProgram) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    scratch_directory dir("signal_cleanup_test");
    const std::string registered = dir.path(".REPORT.TXT.abc123");
    const std::string second = dir.path("mail.lck");
    const std::string forgotten = dir.path(".STATIS.LOG.def456");
    const std::string never = dir.path("REPORT.TXT");
    for (const std::string& p : {registered, second, forgotten, never}) write_file(p, "x");
    // The child sets the default action first, since a signal inherited as ignored would get no
    // handler and end nothing. Of the four files, the two still registered at the raise must go
    // and the other two must stay.
    ending end = in_child([&] {
      ::signal(signal_number, SIG_DFL);
      removal_on_signal report(registered);
      removal_on_signal lock;
      lock.arm(second);
      removal_on_signal list(forgotten);
      list.disarm();
      ::raise(signal_number);
      ::_exit(3);  // not reached
    });
    EXPECT_TRUE(end.by_signal) << signal_number << ": exit code " << end.exit_code;
    EXPECT_EQ(end.signal_number, signal_number);
    EXPECT_FALSE(fs::exists(registered)) << signal_number;
    EXPECT_FALSE(fs::exists(second)) << signal_number;
    EXPECT_TRUE(fs::exists(forgotten)) << signal_number;
    EXPECT_TRUE(fs::exists(never)) << signal_number;
  }
}

void default_action(int signal_number) { ::signal(signal_number, SIG_DFL); }
void ignored(int signal_number) { ::signal(signal_number, SIG_IGN); }
void own_handler(int signal_number) {
  ::signal(signal_number, [](int) { ::_exit(7); });
}

TEST(SignalCleanup, TheSignalThenDoesWhatItDidBefore) {
  struct {
    const char* what;
    void (*before)(int);
    bool by_signal;
    int exit_code;
    bool file_left;
  } cases[] = {
      {"the default action: the program ends by the signal", default_action, true, -1, false},
      // nohup, a background job: the file goes when its owner is done.
      {"an ignored signal stays ignored", ignored, false, 0, false},
      {"a handler of the program's own runs once the file is gone", own_handler, false, 7, false},
  };
  for (const auto& c : cases) {
    scratch_directory dir("signal_cleanup_test");
    const std::string file = dir.path("mail.lck");
    ending end = in_child([&] {
      c.before(SIGTERM);
      write_file(file, "");
      {
        // By default the child ends at the raise, and with its own handler it exits there with 7;
        // both times the cleanup has removed the file by then. An ignored raise does nothing, and
        // remove_now removes the file. So `file_left` is false in all three cases.
        removal_on_signal lock(file);
        ::raise(SIGTERM);
        lock.remove_now(file);
      }
      ::_exit(0);
    });
    EXPECT_EQ(end.by_signal, c.by_signal) << c.what;
    if (!c.by_signal) {
      EXPECT_EQ(end.exit_code, c.exit_code) << c.what;
    }
    EXPECT_EQ(fs::exists(file), c.file_left) << c.what;
  }
}

TEST(SignalCleanup, TheHandlersAreThereOnlyWhileSomethingIsRegistered) {
  scratch_directory dir("signal_cleanup_test");
  struct sigaction before, during, after;
  ASSERT_EQ(::sigaction(SIGINT, nullptr, &before), 0);
  {
    removal_on_signal first(dir.path("a"));
    removal_on_signal second(dir.path("b"));
    ::sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
    // The second slot is still armed, so anything_registered stays true and the handlers stay
    // installed.
    first.disarm();
    ::sigaction(SIGINT, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);  // the second is still there
  }
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_TRUE(files_removed_on_signal().empty());
}

TEST(SignalCleanup, WhatIsRegisteredAndWhatIsNot) {
  scratch_directory dir("signal_cleanup_test");
  removal_on_signal made;
  EXPECT_TRUE(made.create_and_arm([&](std::string& path) {
    path = dir.path("made");
    write_file(path, "");
    return true;
  }));
  removal_on_signal refused;
  // The slot is claimed before `create` runs and given back when it returns false, so the path set
  // here is not registered.
  EXPECT_FALSE(refused.create_and_arm([&](std::string& path) {
    path = dir.path("refused");
    return false;
  }));
  EXPECT_EQ(files_removed_on_signal(), std::vector<std::string>{dir.path("made")});
  // A full table registers no more, and its owner still removes the file.
  std::vector<std::unique_ptr<removal_on_signal>> many;
  // `made` holds one of the 8 slots, so paths 0 to 6 take the other seven, and 7 to 19 get none.
  // For those, remove_now removes the file without touching a slot.
  for (int i = 0; i < 20; ++i)
    many.push_back(std::make_unique<removal_on_signal>(dir.path(std::to_string(i))));
  EXPECT_EQ(files_removed_on_signal().size(), 8u);
  write_file(dir.path("19"), "");
  many.back()->remove_now(dir.path("19"));
  EXPECT_FALSE(fs::exists(dir.path("19")));
  many.clear();
  made.remove_now(dir.path("made"));
  EXPECT_FALSE(fs::exists(dir.path("made")));
  EXPECT_TRUE(files_removed_on_signal().empty());
}

// A file made and registered by `guard`, as output_file makes its
// temporary file.
bool make_registered(removal_on_signal& guard, const std::string& path) {
  return guard.create_and_arm([&path](std::string& registered) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    registered = path;
    return true;
  });
}

// Threads that make, register and remove files over and over: `rounds`
// each, or until `stop`.
void churn(const scratch_directory& dir, int threads, int rounds, std::atomic<bool>& stop,
           std::vector<std::thread>& running) {
  // `t` and `rounds` are copied, as they may be gone while the threads run; `dir` and `stop` are
  // references, which the caller must keep alive until the threads end.
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&dir, t, rounds, &stop] {
      for (int n = 0; n < rounds && !stop.load(); ++n) {
        const std::string path = dir.path("t" + std::to_string(t) + "_" + std::to_string(n));
        removal_on_signal guard;
        if (!make_registered(guard, path)) continue;
        // Even rounds remove the file within one table change; odd ones remove it first and disarm
        // after. A signal between those two steps finds an armed slot whose file is already gone.
        if (n % 2 == 0)
          guard.remove_now(path);
        else
          ::unlink(path.c_str()), guard.disarm();
      }
    });
}

TEST(SignalCleanup, ThreadsRegisterAtOnceAndLeaveTheTableAsTheyFoundIt) {
  scratch_directory dir("signal_cleanup_test");
  removal_on_signal kept(dir.path("kept"));
  std::atomic<bool> stop{false};
  std::vector<std::thread> running;
  // Each of the four threads holds one slot at most and `kept` holds a fifth, so the table of 8
  // never fills.
  churn(dir, 4, 300, stop, running);
  for (std::thread& t : running) t.join();
  EXPECT_EQ(files_removed_on_signal(), std::vector<std::string>{dir.path("kept")});
  EXPECT_EQ(dir.entries(), 0u);
}

TEST(SignalCleanup, ASignalOnAnyThreadRemovesTheFilesOfEveryThread) {
  // Files made and removed on threads while the signal comes: whichever
  // thread the handler runs on, and whatever the others are doing then,
  // no file of theirs is left behind, nor one registered before.
  for (int attempt = 0; attempt < 5; ++attempt) {
    scratch_directory dir("signal_cleanup_test");
    const std::string registered = dir.path(".REPORT.TXT.abc123");
    ending end = in_child([&] {
      ::signal(SIGTERM, SIG_DFL);
      removal_on_signal report;
      make_registered(report, registered);
      std::atomic<bool> stop{false};
      std::vector<std::thread> running;
      // So many rounds do not run out before the signal comes. The threads are not joined: the
      // process ends by the signal or by _exit, and neither runs the destructors of `running`.
      churn(dir, 3, 1 << 30, stop, running);
      ::usleep(20000);
      ::kill(::getpid(), SIGTERM);  // to the process: any thread takes it
      ::usleep(2000000);
      ::_exit(3);  // not reached
    });
    // Exit code 3 would mean that the child was still running about two seconds after the signal;
    // the handler waits one second or so at most for a slot being changed.
    EXPECT_TRUE(end.by_signal) << "exit code " << end.exit_code;
    EXPECT_EQ(end.signal_number, SIGTERM);
    EXPECT_EQ(dir.entries(), 0u) << "attempt " << attempt;
  }
}

// Global, since the hook is a plain function pointer and can capture nothing.
std::vector<std::string> hooked;
void record_hook(const char* path) { hooked.push_back(path); }

TEST(SignalCleanup, TheRegistrationHookIsToldOfEachFile) {
  scratch_directory dir("signal_cleanup_test");
  hooked.clear();
  set_registration_hook(record_hook);
  {
    removal_on_signal a(dir.path("a"));
    removal_on_signal b;
    b.create_and_arm([](std::string&) { return false; });
  }
  // Taken back, as the hook is kept in the global table and would be called for files that later
  // tests register.
  set_registration_hook(nullptr);
  EXPECT_EQ(hooked, std::vector<std::string>{dir.path("a")});
}

// A terminal of its own for a child: a pseudo-terminal that the child takes
// as its controlling terminal, in a mode without echo, whose saved mode has
// echo.
struct terminal_bench {
  int master = -1, slave = -1;
  termios saved{};
  terminal_bench() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    ::tcgetattr(slave, &saved);
    // ECHO is the bit the tests watch: set in the saved mode and cleared by take, it is set again
    // only if the handler put the mode back.
    saved.c_lflag |= ECHO;
    ::tcsetattr(slave, TCSANOW, &saved);
  }
  ~terminal_bench() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  // In the child: the terminal becomes its own, in the listing's mode.
  void take() const {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    termios listing = saved;
    listing.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(slave, TCSANOW, &listing);
  }
  bool echoes() const {
    termios now;
    return ::tcgetattr(slave, &now) == 0 && (now.c_lflag & ECHO);
  }
};

TEST(SignalCleanup, TheTerminalGetsItsModeBackInTheForegroundOnly) {
  {
    terminal_bench terminal;
    ASSERT_GE(terminal.slave, 0);
    ending end = in_child([&] {
      // take makes the child the leader of a session with this terminal, so its process group is
      // the foreground one and the handler may restore the mode.
      terminal.take();
      restore_terminal_on_signal(terminal.slave, &terminal.saved);
      ::raise(SIGINT);
    });
    EXPECT_TRUE(end.by_signal);
    EXPECT_TRUE(terminal.echoes()) << "the foreground job gives the mode back";
  }
  {
    // A job in the background of the terminal: the terminal is the shell's,
    // in the shell's mode, and stays so.
    terminal_bench terminal;
    ASSERT_GE(terminal.slave, 0);
    ending end = in_child([&] {
      terminal.take();
      // The child stays in the foreground group while the job moves to a group of its own, so in
      // the job's handler tcgetpgrp and getpgrp differ and tcsetattr is not called.
      pid_t job = ::fork();
      if (job == 0) {
        ::setpgid(0, 0);
        restore_terminal_on_signal(terminal.slave, &terminal.saved);
        ::raise(SIGINT);
        ::_exit(3);
      }
      int status = 0;
      ::waitpid(job, &status, 0);
      ::_exit(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT ? 0 : 4);
    });
    EXPECT_EQ(end.exit_code, 0) << "the job in the background ended by the signal";
    EXPECT_FALSE(terminal.echoes()) << "a job in the background left the mode alone";
  }
}

}  // namespace
}  // namespace edge
