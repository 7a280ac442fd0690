// zentravo under a pseudo-terminal: Esc ends the listing with the count so
// far, the terminal's mode comes back however the run ends, Ctrl-C
// included, a signal leaves no temporary file, and a job sent to the
// background of a shell with Ctrl-Z and bg finishes there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char heading[] = "  Call   Ch Pt  Connesso   Ora   Disc.  ";

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Three connections of March 1998 in DOS records, written by the tests'
// generator; the first callsign is `first_call`.
std::string three_records(const fs::path& dir, const std::string& first_call = "QA1ABC") {
  const fs::path table = dir / "table";
  std::ofstream(table) << first_call << " 0x25 1998-02-28T23:00:00Z 600\n"  // 01/03 00:00 in Rome
                          "QA4R   0xE3 1998-03-10T08:15:00Z 1500\n"  // 10/03 09:15
                          "QB3Q   0x00 1998-03-15T22:50:00Z 1800\n";  // 15/03 23:50
  const fs::path out = dir / "records";
  std::string command = std::string(MAKE_STATIS_BINARY) + " " + table.string() + " " + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string bytes = contents(out);
  fs::remove(table);
  fs::remove(out);
  return bytes;
}

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zentravo_terminal_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // A mode of the test's own, so that its return is seen: no line editing,
    // echo on, reads wait for one byte.
    termios mode;
    ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
    mode.c_lflag &= static_cast<tcflag_t>(~ICANON);
    mode.c_lflag |= ECHO | ISIG;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    fs::remove_all(dir_);
  }

  // In a child: the terminal becomes its controlling terminal and its
  // standard input, output and error.
  void take_terminal() {
    ::close(master_);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(slave_, 2);
    if (slave_ > 2) ::close(slave_);
  }

  // Starts zentravo on the terminal, in the test's directory, as the
  // terminal's foreground job. When `typed_ahead` bytes are given, they are
  // waiting on the terminal before the program starts.
  pid_t start(const std::vector<std::string>& arguments, const std::string& typed_ahead = "") {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(ready[0]);
      take_terminal();
      ::write(ready[1], "r", 1);
      // Wait until the keys are there.
      for (int i = 0; i < 5000; ++i) {
        int waiting = 0;
        ::ioctl(0, FIONREAD, &waiting);
        if (waiting >= static_cast<int>(typed_ahead.size())) break;
        ::usleep(1000);
      }
      if (::chdir(dir_.c_str()) != 0) ::_exit(120);
      ::setenv("TZ", "Europe/Rome", 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>("zentravo"));
      for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ZENTRAVO_BINARY, argv.data());
      ::_exit(121);
    }
    ::close(ready[1]);
    char byte;
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    if (!typed_ahead.empty()) {
      EXPECT_EQ(::write(master_, typed_ahead.data(), typed_ahead.size()),
                static_cast<ssize_t>(typed_ahead.size()));
    }
    return pid;
  }

  // What the program shows on the terminal, until it ends; its wait status.
  int finish(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
      drain();
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        drain();
        return status;
      }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "zentravo did not end";
    return status;
  }

  void drain() {
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
      char bytes[4096];
      ssize_t got = ::read(master_, bytes, sizeof bytes);
      if (got <= 0) break;
      shown_.append(bytes, static_cast<std::size_t>(got));
    }
  }

  void expect_mode_restored() {
    termios mode;
    ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
    EXPECT_TRUE(mode.c_lflag & ECHO);
    EXPECT_FALSE(mode.c_lflag & ICANON);
    EXPECT_EQ(mode.c_cc[VMIN], 1);
  }

  bool in_listing_mode() {
    termios mode;
    return ::tcgetattr(slave_, &mode) == 0 && !(mode.c_lflag & ECHO);
  }

  // Starts zentravo on STATIS.DAT made a pipe that the test feeds, gives it
  // the first two of `records` and waits until the listing is under way;
  // the pipe's end to go on feeding.
  int start_listing_on_a_pipe(const std::vector<std::string>& arguments,
                              const std::string& records, pid_t& pid) {
    fs::remove(dir_ / "STATIS.DAT");
    EXPECT_EQ(::mkfifo((dir_ / "STATIS.DAT").c_str(), 0600), 0);
    pid = start(arguments);
    int feed = ::open((dir_ / "STATIS.DAT").c_str(), O_WRONLY);
    EXPECT_GE(feed, 0);
    EXPECT_EQ(::write(feed, records.data(), 28), 28);  // two records, then nothing
    wait_for_listing_mode();
    return feed;
  }

  void wait_for_listing_mode() {
    for (int i = 0; i < 1000 && !in_listing_mode(); ++i) {
      drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(in_listing_mode());
  }

  std::vector<std::string> hidden_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name[0] == '.') names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
  int master_ = -1;
  int slave_ = -1;
  std::string shown_;
};

TEST_F(Terminal, EscEndsTheListingWithTheCountSoFar) {
  std::ofstream(dir_ / "STATIS.DAT", std::ios::binary) << three_records(dir_);
  // One key is taken per record: 'a' and 'b' with the first two, Esc with
  // the third, which is not listed.
  pid_t pid = start({"/T", "/C1"}, "ab\x1b");
  int status = finish(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contents(dir_ / "STATIS.LOG"),
            std::string("Analisi totale log\n") + heading + "\n" +
                " QA1ABC  02 05 01/03/1998 00:00  00:10\n"
                "   QA4R  08 03 10/03/1998 09:15  09:40\n"
                "\n\n2 Connessioni.\n");
  // The terminal turns each line end into CR LF.
  EXPECT_NE(shown_.find("\r\nLog analizzato, 2 Connessioni trovate.\r\nFatto.\r\n"),
            std::string::npos)
      << shown_;
  expect_mode_restored();
}

TEST_F(Terminal, CtrlCRestoresTheModeAndLeavesTheEarlierList) {
  // STATIS.DAT is a pipe that the test feeds, so the listing is surely
  // under way when Ctrl-C comes: still choosing the layout, since no byte 6
  // of these records decides it before the end of the file.
  std::ofstream(dir_ / "STATIS.LOG") << "last month\n";
  pid_t pid = 0;
  int feed = start_listing_on_a_pipe({"/T"}, three_records(dir_), pid);
  ASSERT_TRUE(in_listing_mode());
  EXPECT_EQ(hidden_files().size(), 1u);  // the list being written
  ASSERT_EQ(::write(master_, "\x03", 1), 1);
  int status = finish(pid);
  ::close(feed);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  expect_mode_restored();
  EXPECT_EQ(contents(dir_ / "STATIS.LOG"), "last month\n");
  EXPECT_TRUE(hidden_files().empty());
}

// SIGTERM (kill, a shutdown) and SIGHUP (the terminal hangs up) end the run
// as Ctrl-C does: nothing left beside the list, the earlier list as it was.
TEST_F(Terminal, OtherSignalsLeaveNothingBehind) {
  struct {
    const char* what;
    int signal_number;
  } cases[] = {{"kill", SIGTERM}, {"the terminal hangs up", SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ / "STATIS.LOG") << "last month\n";
    pid_t pid = 0;
    int feed = start_listing_on_a_pipe({"/T"}, three_records(dir_), pid);
    ASSERT_TRUE(in_listing_mode());
    EXPECT_EQ(hidden_files().size(), 1u);
    if (c.signal_number == SIGHUP) {
      ::close(master_);  // the session's terminal is gone: SIGHUP to its leader
      master_ = -1;
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGHUP);
    } else {
      ASSERT_EQ(::kill(pid, c.signal_number), 0);
      int status = finish(pid);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), c.signal_number);
      expect_mode_restored();
    }
    ::close(feed);
    EXPECT_EQ(contents(dir_ / "STATIS.LOG"), "last month\n");
    EXPECT_TRUE(hidden_files().empty());
  }
}

// Ctrl-Z, then bg, in an interactive shell: the job in the background must
// neither set the terminal's mode nor read it, or it is stopped again
// ("Stopped (tty output)") and never ends until brought back with fg.
// STATIS.DAT is a pipe that the test feeds, so that the listing is surely
// under way at Ctrl-Z and goes on only once the job is in the background.
TEST_F(Terminal, AJobSentToTheBackgroundFinishesThere) {
  if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash here";
  const std::string records = three_records(dir_);
  ASSERT_EQ(::mkfifo((dir_ / "STATIS.DAT").c_str(), 0600), 0);
  pid_t shell = ::fork();
  if (shell == 0) {
    take_terminal();
    if (::chdir(dir_.c_str()) != 0) ::_exit(120);
    ::setenv("TZ", "Europe/Rome", 1);
    ::setenv("PS1", "$ ", 1);
    ::execl("/bin/bash", "bash", "--norc", "--noprofile", "--noediting", "-i",
            static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ASSERT_GT(shell, 0);
  // The terminal's own mode with line editing, as the shell uses it.
  termios mode;
  ASSERT_EQ(::tcgetattr(slave_, &mode), 0);
  mode.c_lflag |= ICANON | ECHO | ISIG;
  ASSERT_EQ(::tcsetattr(slave_, TCSANOW, &mode), 0);
  auto type = [this](const std::string& text) {
    ASSERT_EQ(::write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  // Waits for a text to be shown, at most 20 seconds.
  auto shown = [this](const std::string& text) {
    for (int i = 0; i < 4000 && shown_.find(text) == std::string::npos; ++i) drain();
    return shown_.find(text) != std::string::npos;
  };
  type("(" + std::string(ZENTRAVO_BINARY) + " /T /C1; echo \"rc=$?.\")\n");
  int feed = ::open((dir_ / "STATIS.DAT").c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  ASSERT_EQ(::write(feed, records.data(), 28), 28);  // two records, then nothing
  wait_for_listing_mode();
  ASSERT_TRUE(in_listing_mode());

  type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(shown("Stopped")) << shown_;
  type("bg\n");
  ASSERT_EQ(::write(feed, records.data() + 28, 14), 14);
  ::close(feed);
  EXPECT_TRUE(shown("rc=0.")) << shown_;
  EXPECT_EQ(contents(dir_ / "STATIS.LOG"), std::string("Analisi totale log\n") + heading + "\n" +
                                               " QA1ABC  02 05 01/03/1998 00:00  00:10\n"
                                               "   QA4R  08 03 10/03/1998 09:15  09:40\n"
                                               "   QB3Q  01 00 15/03/1998 23:50  00:20\n"
                                               "\n\n3 Connessioni.\n");
  EXPECT_TRUE(hidden_files().empty());
  // The terminal is in the shell's mode: the job did not take it back.
  termios now;
  ASSERT_EQ(::tcgetattr(slave_, &now), 0);
  EXPECT_TRUE(now.c_lflag & ECHO);

  type("exit\n");
  int status = 0;
  for (int i = 0; i < 2000 && ::waitpid(shell, &status, WNOHANG) != shell; ++i) drain();
  if (::waitpid(shell, &status, WNOHANG) == 0) {
    ::kill(shell, SIGKILL);
    ::waitpid(shell, &status, 0);
  }
}

TEST_F(Terminal, EscAfterTheListingStarted) {
  // Records that come slowly are each asked about: an Esc pressed after the
  // second record ends the listing at the third. The first callsign goes on
  // into byte 6, which tells the DOS layout at once: the listing need not
  // wait for the end of the pipe.
  const std::string records = three_records(dir_, "QA1ABCD");
  pid_t pid = 0;
  int feed = start_listing_on_a_pipe({"/T", "/C1"}, records, pid);
  ASSERT_TRUE(in_listing_mode());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::write(master_, "\x1b", 1), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(::write(feed, records.data() + 28, 14), 14);
  ::close(feed);
  int status = finish(pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(contents(dir_ / "STATIS.LOG").find("\n\n\n2 Connessioni.\n"), std::string::npos);
  expect_mode_restored();
}

}  // namespace
