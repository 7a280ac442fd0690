// The end-to-end fixtures of morvek, one test per directory of tests/morvek.
//
// A fixture directory holds:
//   fixture.txt  "key: value" lines ('#' starts a comment):
//                what: (required) one line saying what the fixture shows
//                args: the arguments, separated by blanks
//                now:  local time of the run, YYYY-MM-DD HH:MM:SS
//                      (default 2026-12-22 08:00:00)
//                tz:   the TZ of the run (default UTC)
//                exit: the expected exit code (default 0)
//                mtime: <path> YYYY-MM-DD HH:MM:SS  (repeatable) a file's
//                      modification time, local time, set before the run
//                absent: <path>  (repeatable) must not exist after the run
//                setup: <command>  (repeatable) a shell command run in the
//                      working directory before the run (and before the
//                      mtime lines), to make what a fixture cannot hold: a
//                      read-only directory, a link to /dev/full, a 10 MB line
//                unchanged: <path>  (repeatable) a file whose bytes after
//                      the run are those it had before it (or that is
//                      absent after the run when it was before)
//                check: <command>  (repeatable) a shell command run in the
//                      working directory after the run; it must succeed
//                user: unprivileged  run morvek as user and group 65534
//                      when the tests run as root, who writes into read-only
//                      directories; the working tree is given to that user
//                      after the setup commands (skipped, saying why, when
//                      the system does not allow it)
//                needs: root  the fixture is skipped, saying why, unless the
//                      tests run as root (a link of another user is made
//                      only by root)
//                file_size_limit: <bytes>  no file of the run may grow past
//                      this size (RLIMIT_FSIZE, the signal ignored): writes
//                      beyond it fail as on a full disk
//                env: NAME=value  (repeatable) a variable of the run's
//                      environment, @WORK@ standing for the working
//                      directory; MORVEK_CFG is never taken from the test's
//                      own environment
//                streams: together  standard output and standard error go
//                      to one file, as `>log 2>&1` sends them; the `stdout`
//                      file then holds both
//                interrupt: <signal> <name>  the run is held when a file
//                      whose name holds <name> is registered for removal on
//                      a signal (the report's temporary file, the import
//                      lock), then sent <signal> (INT, TERM, HUP, QUIT or
//                      PIPE); it must end by that signal, and the exit code
//                      is not looked at
//   bbs/         copied into a fresh temporary directory, the working
//                directory of the run, with the morvek binary beside it; its
//                etc/ax25/fbb is the binary's system-wide configuration
//                folder
//   expected/    files that must exist after the run with exactly these bytes
//   stdout       (optional) the exact standard output of the run, where
//                @WORK@ stands for the working directory's path
//   stderr       (optional) the exact standard error of the run, written
//                the same way; without it, standard error must be empty
//                (with streams: together it is in stdout)
//
// morvek runs under faketime (file times left real), standard input from
// /dev/null, standard output into a file: never a terminal. A run that gets
// a signal runs with faketime's library preloaded by hand instead, so that
// the signal reaches morvek itself and its end by the signal is seen.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path fixture_root = MORVEK_FIXTURE_ROOT;
constexpr int run_timeout_seconds = 120;

struct fixture_setup {
  std::string what;
  std::vector<std::string> args;
  std::string now = "2026-12-22 08:00:00";
  std::string tz = "UTC";
  int exit_code = 0;
  std::vector<std::pair<std::string, std::string>> mtimes;  // path, time
  std::vector<std::string> absent;
  std::vector<std::string> setup_commands;
  std::vector<std::string> check_commands;
  std::vector<std::string> unchanged;
  bool unprivileged = false;
  bool needs_root = false;
  long long file_size_limit = -1;  // none
  std::vector<std::string> environment;  // NAME=value
  int interrupt_signal = 0;              // none
  std::string interrupt_at;
  bool streams_together = false;
};

int signal_named(const std::string& name) {
  static const std::pair<const char*, int> known[] = {
      {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}, {"PIPE", SIGPIPE}};
  for (const auto& [text, number] : known)
    if (name == text) return number;
  return 0;
}

// The user and group that an unprivileged run takes (nobody, nogroup).
constexpr uid_t unprivileged_id = 65534;

std::string trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return {};
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::vector<std::string> split_blanks(const std::string& text) {
  std::istringstream in(text);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Reads fixture.txt; an empty string on success, else what is wrong.
std::string read_fixture(const fs::path& file, fixture_setup& out) {
  std::ifstream in(file);
  if (!in) return "cannot read " + file.string();
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::string where = file.string() + ":" + std::to_string(number) + ": ";
    if (trim(line).empty() || line[0] == '#') continue;
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return where + "no key";
    std::string key = trim(line.substr(0, colon));
    std::string value = trim(line.substr(colon + 1));
    if (key == "what") {
      out.what = value;
    } else if (key == "args") {
      out.args = split_blanks(value);
    } else if (key == "now") {
      out.now = value;
    } else if (key == "tz") {
      out.tz = value;
    } else if (key == "exit") {
      out.exit_code = std::atoi(value.c_str());
    } else if (key == "mtime") {
      std::size_t blank = value.find(' ');
      if (blank == std::string::npos) return where + "mtime needs a path and a time";
      out.mtimes.emplace_back(value.substr(0, blank), trim(value.substr(blank + 1)));
    } else if (key == "absent") {
      out.absent.push_back(value);
    } else if (key == "setup") {
      out.setup_commands.push_back(value);
    } else if (key == "check") {
      out.check_commands.push_back(value);
    } else if (key == "unchanged") {
      out.unchanged.push_back(value);
    } else if (key == "user") {
      if (value != "unprivileged") return where + "user: only 'unprivileged' is known";
      out.unprivileged = true;
    } else if (key == "needs") {
      if (value != "root") return where + "needs: only 'root' is known";
      out.needs_root = true;
    } else if (key == "env") {
      if (value.find('=') == std::string::npos) return where + "env needs NAME=value";
      out.environment.push_back(value);
    } else if (key == "streams") {
      if (value != "together") return where + "streams: only 'together' is known";
      out.streams_together = true;
    } else if (key == "interrupt") {
      std::vector<std::string> words = split_blanks(value);
      if (words.size() != 2 || signal_named(words[0]) == 0)
        return where + "interrupt needs a signal (INT, TERM, HUP, QUIT, PIPE) and a name";
      out.interrupt_signal = signal_named(words[0]);
      out.interrupt_at = words[1];
    } else if (key == "file_size_limit") {
      out.file_size_limit = std::atoll(value.c_str());
      if (out.file_size_limit <= 0) return where + "file_size_limit needs a number of bytes";
    } else {
      return where + "unknown key '" + key + "'";
    }
  }
  if (out.what.empty()) return file.string() + ": no 'what:' line";
  return {};
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes shown so that a reader sees every one of them.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Empty when equal, else the first differing offset with the bytes around it.
std::string compare_bytes(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  std::size_t from = at > 40 ? at - 40 : 0;
  std::ostringstream out;
  out << "first difference at offset " << at << " (expected " << expected.size()
      << " bytes, got " << actual.size() << ")\n"
      << "  expected: ..." << visible(expected.substr(from, at - from)) << " >>> "
      << visible(expected.substr(at, 40)) << "\n"
      << "  actual:   ..." << visible(actual.substr(from, at - from)) << " >>> "
      << visible(actual.substr(at, 40));
  return out.str();
}

// The calendar time of a local "YYYY-MM-DD HH:MM:SS" in time zone `tz`.
bool local_to_calendar(const std::string& text, const std::string& tz, std::time_t& out) {
  std::tm local{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &local.tm_year, &local.tm_mon,
                  &local.tm_mday, &local.tm_hour, &local.tm_min, &local.tm_sec) != 6)
    return false;
  local.tm_year -= 1900;
  local.tm_mon -= 1;
  local.tm_isdst = -1;
  const char* old = std::getenv("TZ");
  std::string saved = old != nullptr ? old : "";
  setenv("TZ", tz.c_str(), 1);
  tzset();
  out = std::mktime(&local);
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  return out != static_cast<std::time_t>(-1);
}

struct run_result {
  int exit_code = -1;
  int end_signal = 0;  // the signal that ended the run, 0 for none
  std::string out;
  std::string err;
  std::string failure;  // why the run itself did not happen
};

// Runs `command` with /bin/sh in `dir`; its exit status, or -1.
int run_shell(const fs::path& dir, const std::string& command) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Whether this process may take the unprivileged user (only root may).
bool can_drop_privileges() {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0)
    _exit(setgroups(0, nullptr) == 0 && setgid(unprivileged_id) == 0 &&
                  setuid(unprivileged_id) == 0
              ? 0
              : 1);
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives `root` and everything under it to the unprivileged user; links
// themselves, not what they name.
bool give_to_unprivileged(const fs::path& root) {
  if (lchown(root.c_str(), unprivileged_id, unprivileged_id) != 0) return false;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error))
    if (lchown(it->path().c_str(), unprivileged_id, unprivileged_id) != 0) return false;
  return !error;
}

// The bytes of a file, or nothing when there is no file there.
std::optional<std::string> file_state(const fs::path& path);

std::string replaced(std::string text, const std::string& from, const std::string& to);

// The library that faketime preloads, as it names it.
std::string faketime_library() {
  static const std::string library = [] {
    std::string command =
        std::string(FAKETIME_PROGRAM) + " '2000-01-01 00:00:00' printenv LD_PRELOAD";
    std::string text;
    if (std::FILE* out = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
      pclose(out);
    }
    return trim(text.substr(0, text.find('\n')));
  }();
  return library;
}

run_result run_morvek(const fs::path& dir, const fixture_setup& setup, bool drop_privileges) {
  run_result result;
  // faketime runs the program as a child of its own, so a signal for the
  // program goes to the program itself only when faketime's library is
  // preloaded by hand, with the clock moved by as much as faketime would.
  const bool direct = setup.interrupt_signal != 0;
  std::vector<std::string> argv_text = {FAKETIME_PROGRAM, setup.now, (dir / "morvek").string()};
  if (direct) argv_text.erase(argv_text.begin(), argv_text.begin() + 2);
  argv_text.insert(argv_text.end(), setup.args.begin(), setup.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // The environment of the test, with the fixture's clock settings. The
  // sanitizer build must accept faketime's library loaded before it.
  std::vector<std::string> env_text;
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (direct && (entry.rfind("LD_PRELOAD=", 0) == 0 || entry.rfind("FAKETIME", 0) == 0)) continue;
    if (entry.rfind("TZ=", 0) == 0 || entry.rfind("NO_FAKE_STAT=", 0) == 0 ||
        entry.rfind("MORVEK_CFG=", 0) == 0)
      continue;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) {
      asan = entry + ":verify_asan_link_order=0";
      continue;
    }
    env_text.push_back(entry);
  }
  env_text.push_back("TZ=" + setup.tz);
  env_text.push_back("NO_FAKE_STAT=1");
  env_text.push_back(asan);
  for (const std::string& entry : setup.environment)
    env_text.push_back(replaced(entry, "@WORK@", dir.string()));
  const fs::path ready_file = dir.parent_path() / (dir.filename().string() + ".held");
  if (direct) {
    std::time_t when = 0;
    if (!local_to_calendar(setup.now, setup.tz, when)) {
      result.failure = "bad now: " + setup.now;
      return result;
    }
    long long offset = static_cast<long long>(when) - static_cast<long long>(std::time(nullptr));
    env_text.push_back("LD_PRELOAD=" + faketime_library());
    env_text.push_back("FAKETIME=" + std::string(offset >= 0 ? "+" : "") + std::to_string(offset));
    env_text.push_back("MORVEK_TEST_PAUSE_AT=" + setup.interrupt_at);
    env_text.push_back("MORVEK_TEST_PAUSE_READY=" + ready_file.string());
  }
  std::vector<char*> envp;
  for (std::string& entry : env_text) envp.push_back(entry.data());
  envp.push_back(nullptr);

  fs::path out_file = dir.parent_path() / (dir.filename().string() + ".stdout");
  fs::path err_file = dir.parent_path() / (dir.filename().string() + ".stderr");
  pid_t child = fork();
  if (child < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (child == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(setup.streams_together ? out : err, 2);
    if (setup.file_size_limit > 0) {
      // A write past the limit then fails with EFBIG, as on a full disk.
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {static_cast<rlim_t>(setup.file_size_limit),
                             static_cast<rlim_t>(setup.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
    }
    if (drop_privileges &&
        (setgroups(0, nullptr) != 0 || setgid(unprivileged_id) != 0 ||
         setuid(unprivileged_id) != 0))
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run_timeout_seconds);
  bool interrupted = false;
  for (;;) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    // The run says when it is held where the fixture wants the signal.
    if (setup.interrupt_signal != 0 && !interrupted && fs::exists(ready_file)) {
      kill(child, setup.interrupt_signal);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      result.failure = "morvek did not end within " + std::to_string(run_timeout_seconds) + " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (direct) {
    // faketime's library keeps a semaphore and a shared memory named after
    // the process, which it removes at a normal end only: a run ended by a
    // signal would leave them for a later process of the same number.
    const std::string number = std::to_string(child);
    sem_unlink(("/faketime_sem_" + number).c_str());
    shm_unlink(("/faketime_shm_" + number).c_str());
  }
  result.out = read_bytes(out_file);
  result.err = read_bytes(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  fs::remove(ready_file);
  if (result.failure.empty()) {
    if (WIFEXITED(status))
      result.exit_code = WEXITSTATUS(status);
    else if (WTERMSIG(status) == setup.interrupt_signal)
      result.end_signal = WTERMSIG(status);
    else
      result.failure = "morvek ended by signal " + std::to_string(WTERMSIG(status));
  }
  if (result.failure.empty() && setup.interrupt_signal != 0 && result.end_signal == 0)
    result.failure = interrupted ? "morvek did not end by the signal it was sent"
                                 : "morvek was never held at " + setup.interrupt_at;
  return result;
}

std::optional<std::string> file_state(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(path, error))) return std::nullopt;
  return read_bytes(path);
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(fixture_root, error), end; !error && it != end;
       it.increment(error))
    if (it->is_directory() && fs::exists(it->path() / "fixture.txt"))
      names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class temporary_directory {
 public:
  temporary_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                          "/morvek_e2e.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) != nullptr) path_ = name.data();
  }
  ~temporary_directory() {
    if (path_.empty()) return;
    if (keep_ && std::getenv("MORVEK_KEEP_FIXTURE_DIRS") != nullptr) {
      std::printf("kept %s\n", path_.c_str());
      return;
    }
    std::error_code ignored;
    // A fixture may have made a directory read-only.
    for (fs::recursive_directory_iterator it(path_, ignored), end; !ignored && it != end;
         it.increment(ignored))
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  fs::path path_;
  bool keep_ = false;
};

class fixture : public ::testing::TestWithParam<std::string> {};

TEST_P(fixture, run) {
  const fs::path source = fixture_root / GetParam();
  fixture_setup setup;
  std::string problem = read_fixture(source / "fixture.txt", setup);
  ASSERT_TRUE(problem.empty()) << problem;
  ASSERT_TRUE(fs::exists(FAKETIME_PROGRAM))
      << "faketime is needed for the end-to-end tests (Debian package faketime)";
  RecordProperty("what", setup.what);

  if (setup.needs_root && geteuid() != 0)
    GTEST_SKIP() << "this fixture needs the tests to run as root: " << setup.what;
  temporary_directory scratch;
  ASSERT_FALSE(scratch.path().empty()) << "no temporary directory";
  const fs::path work = scratch.path() / "bbs";
  fs::create_directory(work);
  if (fs::exists(source / "bbs"))
    fs::copy(source / "bbs", work, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  fs::copy_file(MORVEK_BINARY, work / "morvek");

  for (const std::string& command : setup.setup_commands)
    ASSERT_EQ(run_shell(work, command), 0) << "setup failed: " << command;

  for (const auto& [path, time] : setup.mtimes) {
    std::time_t when = 0;
    ASSERT_TRUE(local_to_calendar(time, setup.tz, when)) << "bad mtime time: " << time;
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (work / path).c_str(), times, 0), 0)
        << "cannot set the time of " << path << ": " << std::strerror(errno);
  }

  bool drop_privileges = false;
  if (setup.unprivileged && geteuid() == 0) {
    if (!can_drop_privileges())
      GTEST_SKIP() << "this fixture needs a run as an unprivileged user, and the tests run as "
                      "root on a system that does not let root take user "
                   << unprivileged_id;
    ASSERT_TRUE(give_to_unprivileged(scratch.path()))
        << "cannot give the working tree to user " << unprivileged_id;
    drop_privileges = true;
  }

  std::vector<std::optional<std::string>> before;
  for (const std::string& path : setup.unchanged) before.push_back(file_state(work / path));

  run_result result = run_morvek(work, setup, drop_privileges);
  ASSERT_TRUE(result.failure.empty()) << result.failure << "\nstdout: " << visible(result.out)
                                      << "\nstderr: " << result.err;
  bool ok = true;
  // The working directory's path, as the program shows it.
  auto with_placeholder = [&](std::string text) {
    std::error_code error;
    const fs::path canonical = fs::canonical(work, error);
    if (!error) text = replaced(text, canonical.string(), "@WORK@");
    return replaced(text, work.string(), "@WORK@");
  };
  // A stream of the run against the fixture's file of that name.
  auto compare_stream = [&](const char* name, const std::string& text) {
    std::string difference = compare_bytes(read_bytes(source / name), with_placeholder(text));
    if (difference.empty()) return;
    ok = false;
    ADD_FAILURE() << name << ": " << difference;
  };
  if (fs::exists(source / "stderr")) {
    compare_stream("stderr", result.err);
  } else if (!result.err.empty()) {
    ok = false;
    ADD_FAILURE() << "morvek wrote to standard error:\n" << result.err;
  }
  if (setup.interrupt_signal == 0 && result.exit_code != setup.exit_code) {
    ok = false;
    ADD_FAILURE() << "exit code " << result.exit_code << ", expected " << setup.exit_code
                  << "\nstdout: " << visible(result.out);
  }
  if (fs::exists(source / "stdout")) compare_stream("stdout", result.out);
  if (fs::exists(source / "expected")) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "expected")) {
      if (entry.is_directory()) continue;
      fs::path relative = fs::relative(entry.path(), source / "expected");
      fs::path produced = work / relative;
      if (!fs::exists(produced)) {
        ok = false;
        ADD_FAILURE() << relative.string() << ": missing after the run";
        continue;
      }
      std::string difference = compare_bytes(read_bytes(entry.path()), read_bytes(produced));
      if (!difference.empty()) {
        ok = false;
        ADD_FAILURE() << relative.string() << ": " << difference;
      }
    }
  }
  for (std::size_t i = 0; i < setup.unchanged.size(); ++i) {
    const std::optional<std::string> after = file_state(work / setup.unchanged[i]);
    if (!before[i] && after) {
      ok = false;
      ADD_FAILURE() << setup.unchanged[i] << ": did not exist before the run, exists after it";
    } else if (before[i] && !after) {
      ok = false;
      ADD_FAILURE() << setup.unchanged[i] << ": gone after the run";
    } else if (before[i]) {
      std::string difference = compare_bytes(*before[i], *after);
      if (!difference.empty()) {
        ok = false;
        ADD_FAILURE() << setup.unchanged[i] << ": changed by the run: " << difference;
      }
    }
  }
  for (const std::string& command : setup.check_commands) {
    if (run_shell(work, command) != 0) {
      ok = false;
      ADD_FAILURE() << "check failed: " << command;
    }
  }
  for (const std::string& path : setup.absent) {
    if (fs::exists(fs::symlink_status(work / path))) {
      ok = false;
      ADD_FAILURE() << path << ": exists after the run, should not";
    }
  }
  if (!ok) scratch.keep();
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(morvek, fixture, ::testing::ValuesIn(fixture_names()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(fixture);

}  // namespace
