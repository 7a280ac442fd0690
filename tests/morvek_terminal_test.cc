// morvek on a terminal: the real binary on a pseudo-terminal gets the screen
// drawn with ANSI sequences, and box characters in the terminal's character
// set.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class bbs_directory {
 public:
  bbs_directory() {
    path_ = fs::temp_directory_path() / ("morvek_terminal_" + std::to_string(::getpid()));
    fs::create_directories(path_ / "log");
    std::ofstream(path_ / "MORVEK.CFG")
        << "QZ9ZZZ 10 NO\nlog/\nMAIL.IN\nPORTA\nREPORT.TXT\nNONE\nNOBODY\n"
           "0 FILE 99 99 99 99 99\n-STOP-\n";
    std::ofstream(path_ / "log/MORVEK.51", std::ios::binary)
        << "122112000003SI\r\n122112010003SI\r\n";
    fs::copy_file(MORVEK_BINARY, path_ / "morvek");
  }
  ~bbs_directory() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Everything morvek writes on a terminal, run with LANG set to `lang`.
std::string run_on_terminal(const fs::path& dir, const char* lang, int& exit_code) {
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("MORVEK_CFG");  // the configuration beside the program
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", lang, 1);
    // /U: no report phase, only the screen of the scan.
    execl("./morvek", "morvek", "/T", "/F", "51", "/U", "QA1ABC", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    out.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(MorvekTerminal, ScreenWithRowsAndUtf8BoxCharacters) {
  bbs_directory bbs;
  int exit_code = -1;
  std::string out = run_on_terminal(bbs.path(), "C.UTF-8", exit_code);
  EXPECT_EQ(exit_code, 0) << out;
  EXPECT_EQ(out.rfind("\x1b[H\x1b[2J", 0), 0u) << out;  // the screen is cleared first
  EXPECT_NE(out.find("\xe2\x96\x88\xe2\x96\x80"), std::string::npos) << out;  // full block, upper half
  EXPECT_EQ(out.find('\xdb'), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[8;1HLog in esame : MORVEK.51  attendi...."), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[10;1HNumero linee elaborate 2 "), std::string::npos) << out;
}

TEST(MorvekTerminal, BoxBytesAsTheyAreOnATerminalOfAnotherCharacterSet) {
  bbs_directory bbs;
  int exit_code = -1;
  std::string out = run_on_terminal(bbs.path(), "C", exit_code);
  EXPECT_EQ(exit_code, 0) << out;
  EXPECT_NE(out.find("\xdb\xdf\xdf"), std::string::npos) << out;
  EXPECT_NE(out.find("\x1b[8;1H"), std::string::npos) << out;
}

}  // namespace
