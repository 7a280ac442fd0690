// The benchmark of morvek and zentravo at scale.
//
// Every figure is of a whole run of the real program, started as a child
// process on a generated BBS directory, with its peak memory as the system
// counts it for that child. Beside each, in the same run and measured the
// same way, stands the floor: a child that only reads the same file and
// splits it into lines and writes files of the sizes of those the run wrote,
// each once (for the log analyser), or reads the same file and writes an
// output of the same size (for the extractor). Each case runs several times;
// the median counts.
//
// With a second pair of programs (the code of an earlier day, built apart),
// every case runs both, the two alternating, and each row shows the ratio of
// the two, the median of the ratios of the pairs: a drift of the machine's
// speed during the run weighs on both alike.
//
//   fbb_bench --morvek PATH --zentravo PATH [--baseline-morvek PATH
//             --baseline-zentravo PATH] [--data DIR] [--repeat N]
//
// The inputs are generated into DIR (default bench-data) the first time and
// reused afterwards; the generator is deterministic.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bbs_generator.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t read_chunk = 256 * 1024;

// Floor of the analyser: read the file and find every line end.
int floor_lines(const char* path) {
  int fd = ::open(path, O_RDONLY);
  if (fd < 0) return 2;
  std::vector<char> buffer(read_chunk);
  long long lines = 0;
  ssize_t got;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
    const char* at = buffer.data();
    const char* end = at + got;
    while ((
        at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at))))) {
      ++lines;
      ++at;
    }
  }
  ::close(fd);
  std::printf("%lld\n", lines);
  return got < 0 ? 2 : 0;
}

// Writes `bytes` bytes of blanks to a new file at `path`.
bool write_blanks(const char* path, long long bytes) {
  int out = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) return false;
  static const std::vector<char> text(read_chunk, ' ');
  while (bytes > 0) {
    ssize_t put = ::write(out, text.data(), static_cast<std::size_t>(std::min<long long>(bytes, read_chunk)));
    if (put <= 0) {
      ::close(out);
      return false;
    }
    bytes -= put;
  }
  return ::close(out) == 0;
}

// Floor of the analyser: read the log into lines, then write each file of
// the run once, of its size, into `directory`: "name size" pairs follow.
int floor_week(int argc, char** argv) {
  if (argc < 4 || floor_lines(argv[2]) != 0) return 2;
  const fs::path directory = argv[3];
  std::error_code error;
  fs::create_directories(directory, error);
  for (int i = 4; i + 1 < argc; i += 2)
    if (!write_blanks((directory / argv[i]).c_str(), std::atoll(argv[i + 1]))) return 2;
  return 0;
}

// Floor of the extractor: read the file and write `bytes` bytes.
int floor_copy(const char* input, const char* output, long long bytes) {
  int in = ::open(input, O_RDONLY);
  int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (in < 0 || out < 0) return 2;
  std::vector<char> buffer(read_chunk);
  std::vector<char> text(read_chunk, ' ');
  long long written = 0;
  ssize_t got;
  while ((got = ::read(in, buffer.data(), buffer.size())) > 0) {
    // As much output per piece as the listing makes of it.
    long long share = written + got * 40 / 14 > bytes ? bytes - written : got * 40 / 14;
    while (share > 0) {
      ssize_t put = ::write(out, text.data(),
                            static_cast<std::size_t>(std::min<long long>(share, read_chunk)));
      if (put <= 0) return 2;
      share -= put;
      written += put;
    }
  }
  while (written < bytes) {
    ssize_t put =
        ::write(out, text.data(),
                static_cast<std::size_t>(std::min<long long>(bytes - written, read_chunk)));
    if (put <= 0) return 2;
    written += put;
  }
  ::close(in);
  return ::close(out) == 0 ? 0 : 2;
}

// Where the child's standard output goes: nowhere, a file beside its
// inputs (as from cron), or a pseudo-terminal (as for a sysop at the screen).
enum class output_to { null, file, pty };

struct run_result {
  double seconds = 0;  // wall clock
  double cpu = 0;      // user + system
  long peak_kib = 0;   // maximum resident set of the child
  int exit_code = -1;
};

run_result run_child(const std::vector<std::string>& argv, const fs::path& directory,
                     output_to output) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  auto start = std::chrono::steady_clock::now();
  int master = -1;
  pid_t child = output == output_to::pty ? ::forkpty(&master, nullptr, nullptr, nullptr) : ::fork();
  if (child < 0) return {};
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    if (output == output_to::null) ::dup2(null, 1);
    if (output == output_to::file) {
      int console = ::open("console.out", O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (console < 0) ::_exit(126);
      ::dup2(console, 1);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  if (master >= 0) {
    // Read the terminal's side until the child closes it, as a terminal
    // would: a full terminal would stop the program.
    char buffer[4096];
    for (;;) {
      ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) continue;
      if (got < 0 && errno == EINTR) continue;
      break;
    }
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  auto stop = std::chrono::steady_clock::now();
  if (master >= 0) ::close(master);

  run_result result;
  result.seconds = std::chrono::duration<double>(stop - start).count();
  result.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
               usage.ru_stime.tv_usec / 1e6;
  result.peak_kib = usage.ru_maxrss;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// The run of median time; the peak memory is the largest seen, and a
// failure of any run shows.
run_result median_of(const std::vector<run_result>& runs) {
  std::vector<run_result> sorted = runs;
  std::sort(sorted.begin(), sorted.end(),
            [](const run_result& a, const run_result& b) { return a.seconds < b.seconds; });
  run_result median = sorted[sorted.size() / 2];
  for (const run_result& run : runs) {
    median.peak_kib = std::max(median.peak_kib, run.peak_kib);
    if (run.exit_code != 0) median.exit_code = run.exit_code;
  }
  return median;
}

// The median of `repeat` runs, after `prepare` before each.
run_result measure(const std::vector<std::string>& argv, const fs::path& directory,
                   output_to output, int repeat, const std::function<void()>& prepare) {
  std::vector<run_result> runs;
  for (int i = 0; i < repeat; ++i) {
    if (prepare) prepare();
    runs.push_back(run_child(argv, directory, output));
    if (runs.back().exit_code != 0) break;
  }
  return median_of(runs);
}

// Everything a run of morvek leaves beside its configuration goes, so
// every run starts from the same directory (per-station logs and the
// import file are appended to).
bool kept_in_bbs(const std::string& name) {
  return name == "MORVEK.CFG" || name == "morvek" || name == "morvek-baseline" || name == "log" ||
         name == "STATIS.DAT" || name == ".generated";
}

void clean_bbs(const fs::path& directory) {
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    if (kept_in_bbs(entry.path().filename().string())) continue;
    fs::remove_all(entry.path());
  }
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) {
      std::size_t colon = line.find(':');
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "unknown";
}

std::string thousands(long long value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A generated input, made once: the stamp beside it says with what.
bool ensure_generated(const fs::path& stamp, const std::string& description,
                      const std::function<bool()> generate) {
  if (fs::exists(stamp) && text_of(stamp) == description) return true;
  std::printf("generating %s ...\n", description.c_str());
  std::fflush(stdout);
  fs::remove(stamp);
  if (!generate()) return false;
  std::ofstream(stamp) << description;
  return true;
}

struct verdict {
  std::string target;
  std::string figure;
  bool met;
};

// The browser of the page measurements, from PATH; empty when there is none.
std::string find_program(const char* name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

// Headless Chromium on `page`, its console on standard error into `log`;
// `extra` its own arguments (what to do with the page). The wall clock of
// the whole run, or a negative time when it failed.
double run_browser(const std::string& browser, const fs::path& work, const fs::path& page,
                   const std::vector<std::string>& extra, const fs::path& log) {
  const fs::path profile = work / "profile";
  fs::remove_all(profile);
  std::vector<std::string> argv = {browser,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-sync",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--user-data-dir=" + profile.string(),
                                   "--window-size=1366,900",
                                   "--enable-logging=stderr",
                                   "--v=0"};
  if (::geteuid() == 0) argv.push_back("--no-sandbox");  // root has no sandbox of its own
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back("file://" + page.string());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    ::dup2(null, 0);
    ::dup2(null, 1);
    if (err >= 0) ::dup2(err, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  fs::remove_all(profile);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// What a page costs a browser: its size, the milliseconds from the start of
// its loading to its whole body parsed, styled and laid out (as the page
// itself measures them, in a copy with a line of script at its end), and the
// wall clock of the browser's whole run; medians of `repeat` runs.
struct page_cost {
  long long bytes = 0;
  double laid_out_ms = -1, run_seconds = -1;
};

page_cost measure_page(const std::string& browser, const fs::path& work, const fs::path& page,
                       int repeat) {
  page_cost cost;
  std::error_code error;
  cost.bytes = static_cast<long long>(fs::file_size(page, error));
  if (error) return cost;
  fs::create_directories(work);
  const fs::path copy = work / "timed.html";
  std::string html = text_of(page);
  const std::string::size_type end = html.rfind("</body>");
  if (end == std::string::npos) return cost;
  html.insert(end,
              "<script>document.body.offsetHeight;"
              "console.log(\"fbb-bench laid out \" + performance.now().toFixed(1));</script>\n");
  std::ofstream(copy, std::ios::binary) << html;
  std::vector<double> times, runs;
  for (int i = 0; i < repeat; ++i) {
    const fs::path log = work / "console.log";
    const double seconds = run_browser(browser, work, copy, {"--dump-dom"}, log);
    const std::string console = text_of(log);
    const std::string::size_type at = console.find("fbb-bench laid out ");
    if (seconds < 0 || at == std::string::npos) return cost;
    times.push_back(std::atof(console.c_str() + at + 19));
    runs.push_back(seconds);
  }
  std::sort(times.begin(), times.end());
  std::sort(runs.begin(), runs.end());
  cost.laid_out_ms = times[times.size() / 2];
  cost.run_seconds = runs[runs.size() / 2];
  return cost;
}

// The number of A4 pages the browser prints `page` on, or -1.
int printed_pages(const std::string& browser, const fs::path& work, const fs::path& page) {
  fs::create_directories(work);
  const fs::path pdf = work / "printed.pdf";
  fs::remove(pdf);
  if (run_browser(browser, work, page,
                  {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()},
                  work / "console.log") < 0)
    return -1;
  // The page tree's root counts every page: the greatest /Count.
  const std::string bytes = text_of(pdf);
  int most = -1;
  for (std::string::size_type at = bytes.find("/Count "); at != std::string::npos;
       at = bytes.find("/Count ", at + 1))
    most = std::max(most, std::atoi(bytes.c_str() + at + 7));
  return most;
}

// A case measured with the programs of the run and, when there are, those
// of the baseline: the median of each, and the median of the ratios of the
// pairs (program over baseline), 0 without a baseline.
struct paired_result {
  run_result program, baseline;
  double ratio = 0;
};

// The median of the ratios of runs made in pairs.
double pair_ratio(const std::vector<run_result>& programs, const std::vector<run_result>& baselines) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < programs.size() && i < baselines.size(); ++i)
    if (baselines[i].seconds > 0) ratios.push_back(programs[i].seconds / baselines[i].seconds);
  if (ratios.empty()) return 0;
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

class bench_run {
 public:
  bench_run(std::string self, std::string morvek, std::string zentravo, std::string base_morvek,
            std::string base_zentravo, fs::path data, int repeat)
      : self_(std::move(self)),
        morvek_(std::move(morvek)),
        zentravo_(std::move(zentravo)),
        base_morvek_(std::move(base_morvek)),
        base_zentravo_(std::move(base_zentravo)),
        data_(std::move(data)),
        repeat_(repeat) {}

  bool paired() const { return !base_morvek_.empty(); }

  bool prepare_bbs(const fs::path& directory, const std::string& description,
                   const std::function<bool()>& generate) {
    fs::create_directories(directory);
    if (!ensure_generated(directory / ".generated", description, generate)) return false;
    // The program reads MORVEK.CFG beside itself: a copy of it goes there,
    // and one of the baseline's under another name.
    fs::copy_file(morvek_, directory / "morvek", fs::copy_options::overwrite_existing);
    if (paired())
      fs::copy_file(base_morvek_, directory / "morvek-baseline",
                    fs::copy_options::overwrite_existing);
    clean_bbs(directory);
    return true;
  }

  static std::vector<std::string> analyser_argv(const fs::path& program) {
    return {program.string(), "/T", "/F", "51"};
  }

  // `argv` and, when there is a baseline, `base_argv`, `repeat` times each,
  // the two alternating, after `prepare` before each run; `check` may mark
  // a run that left the wrong files as failed.
  paired_result measure_pair(const std::vector<std::string>& argv,
                             const std::vector<std::string>& base_argv, const fs::path& directory,
                             output_to output, int repeat, const std::function<void()>& prepare,
                             const std::function<void(run_result&)>& check = nullptr) {
    std::vector<run_result> programs, baselines;
    auto one = [&](const std::vector<std::string>& args, std::vector<run_result>& runs) {
      if (prepare) prepare();
      runs.push_back(run_child(args, directory, output));
      if (check) check(runs.back());
      return runs.back().exit_code == 0;
    };
    for (int i = 0; i < repeat; ++i) {
      if (base_argv.empty()) {
        if (!one(argv, programs)) break;
        continue;
      }
      // Which of the two goes first changes from pair to pair, so that
      // neither always finds the machine as the other left it.
      bool ran = i % 2 == 0 ? one(argv, programs) && one(base_argv, baselines)
                            : one(base_argv, baselines) && one(argv, programs);
      if (!ran) break;
    }
    paired_result result;
    result.program = median_of(programs);
    if (!baselines.empty()) {
      result.baseline = median_of(baselines);
      result.ratio = pair_ratio(programs, baselines);
    }
    return result;
  }

  // morvek /T over the log of `directory`, and the baseline's; the report
  // must come out. The program's run comes last, so its files are those
  // left in the directory.
  paired_result analyser(const fs::path& directory, output_to output, int repeat) {
    auto check = [&](run_result& r) {
      if (r.exit_code == 0 && !fs::exists(directory / "REPORT.TXT")) r.exit_code = -2;
    };
    paired_result result = measure_pair(
        analyser_argv(directory / "morvek"),
        paired() ? analyser_argv(directory / "morvek-baseline") : std::vector<std::string>{},
        directory, output, repeat, [&] { clean_bbs(directory); }, check);
    if (paired()) {
      clean_bbs(directory);
      run_result last = run_child(analyser_argv(directory / "morvek"), directory, output);
      check(last);
      if (last.exit_code != 0) result.program.exit_code = last.exit_code;
    }
    return result;
  }

  // The files that the last run left in `directory`, with their sizes.
  static std::vector<std::pair<std::string, long long>> run_outputs(const fs::path& directory) {
    std::vector<std::pair<std::string, long long>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
      const std::string name = entry.path().filename().string();
      if (kept_in_bbs(name) || !entry.is_regular_file()) continue;
      files.emplace_back(name, static_cast<long long>(entry.file_size()));
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  // The floor of a morvek run just made in `directory`: its log read into
  // lines, and each file it wrote written once, of the same size.
  run_result week_floor(const fs::path& directory, int repeat, long long* bytes, int* files) {
    const auto outputs = run_outputs(directory);
    std::vector<std::string> argv = {self_, "--floor-week",
                                     (directory / "log" / "MORVEK.51").string(),
                                     (directory / "floor-out").string()};
    *bytes = 0;
    *files = static_cast<int>(outputs.size());
    for (const auto& [name, size] : outputs) {
      argv.push_back(name);
      argv.push_back(std::to_string(size));
      *bytes += size;
    }
    run_result floor = measure(argv, directory, output_to::null, repeat, [&] {
      std::error_code error;
      fs::remove_all(directory / "floor-out", error);
    });
    std::error_code error;
    fs::remove_all(directory / "floor-out", error);
    return floor;
  }

  // The floor of the zentravo run just made in `directory`: its STATIS.DAT
  // read, and as many bytes written as the listing holds.
  run_result listing_floor(const fs::path& directory) {
    const fs::path listing = directory / "STATIS.LOG";
    const long long bytes =
        fs::exists(listing) ? static_cast<long long>(fs::file_size(listing)) : 0;
    return measure({self_, "--floor-copy", (directory / "STATIS.DAT").string(),
                    (directory / "FLOOR.OUT").string(), std::to_string(bytes)},
                   directory, output_to::null, repeat_, nullptr);
  }

  // zentravo with `args` in `directory`, and the baseline's.
  paired_result extractor(const std::vector<std::string>& args, const fs::path& directory) {
    std::vector<std::string> argv = {zentravo_}, base_argv;
    argv.insert(argv.end(), args.begin(), args.end());
    if (paired()) {
      base_argv = {base_zentravo_};
      base_argv.insert(base_argv.end(), args.begin(), args.end());
    }
    paired_result result = measure_pair(argv, base_argv, directory, output_to::file, repeat_,
                                        [&] { clean_bbs(directory); });
    if (paired()) {  // the program's listing left for its floor
      clean_bbs(directory);
      run_child(argv, directory, output_to::file);
    }
    return result;
  }

  // One row: the program's time, its floor when it has one, the rate, the
  // peak memory, and against the baseline its time and the paired ratio.
  void row(const char* name, long long count, const char* unit, const paired_result& pair,
           const run_result* floor) const {
    const run_result& program = pair.program;
    std::printf("  %-28s %11s %-7s %7.3f s  cpu %6.3f s", name, thousands(count).c_str(), unit,
                program.seconds, program.cpu);
    if (floor != nullptr)
      std::printf("  floor %6.3f s  ratio %5.1f", floor->seconds, program.seconds / floor->seconds);
    else
      std::printf("  %26s", "");
    std::printf("  %6.2f M %s/s  peak %6.1f MiB", count / program.seconds / 1e6, unit,
                program.peak_kib / 1024.0);
    if (pair.ratio > 0)
      std::printf("  | base %7.3f s %6.1f MiB  %+6.1f %%", pair.baseline.seconds,
                  pair.baseline.peak_kib / 1024.0, (pair.ratio - 1) * 100);
    std::printf("%s\n", program.exit_code == 0 && (pair.ratio == 0 || pair.baseline.exit_code == 0)
                            ? ""
                            : "  (FAILED, exit code shown below)");
    if (program.exit_code != 0) std::printf("    exit code %d\n", program.exit_code);
    if (pair.ratio > 0 && pair.baseline.exit_code != 0)
      std::printf("    exit code of the baseline %d\n", pair.baseline.exit_code);
  }

  int run_all() {
    std::printf("Machine: %u cores, %s\n", std::thread::hardware_concurrency(),
                cpu_model().c_str());
    std::printf(
        "Median of %d runs each (on a terminal and into a file: %d each, the two\n"
        "alternating), by the wall clock; cpu: the time of the run on every core\n"
        "(user and system)%s\n\n",
        repeat_, 2 * repeat_ + 1,
        paired() ? "; each beside the baseline's, the two alternating, and its time\n"
                   "against the baseline's as the median of the pairs' ratios"
                 : "");

    struct week {
      const char* name;
      int64_t lines;
      paired_result program;
      run_result floor;
      long long written = 0;
      int files = 0;
    } weeks[] = {{"week log, 100k lines", 100000, {}, {}},
                 {"week log, 1M lines", 1000000, {}, {}},
                 {"week log, 10M lines", 10000000, {}, {}}};
    for (week& w : weeks) {
      fs::path directory = data_ / ("week-" + std::to_string(w.lines));
      bench::week_log_shape shape;
      shape.lines = w.lines;
      std::string description = "week log of " + thousands(w.lines) +
                                " lines, 5,000 stations, 9 ports, 300 files, 20 PG programs, with the history (v4)";
      if (!prepare_bbs(directory, description,
                       [&] { return bench::write_week_bbs(directory.string(), shape); }))
        return fail(directory);
      w.program = analyser(directory, output_to::file, repeat_);
      w.floor = week_floor(directory, repeat_, &w.written, &w.files);
    }

    // The history of the weeks (STORICO, with DATI beside it): a year of the
    // 1,000,000-line weeks under FBB 7's names, each file read once, and two
    // years of a normal BBS's weeks.
    struct year_run {
      const char* name;
      const char* directory;
      bench::year_log_shape shape;
      std::string description;
      long long lines = 0;  // those of every file, and the week of /F 51 again
      paired_result program;
    } years[] = {
        {"a year of 1M-line weeks", "year-52x1000000", {}, {}, 0, {}},
        {"two years, 10,000 a week", "years-104x10000", {}, {}, 0, {}},
    };
    years[0].shape.first_sunday = 20250105;
    years[0].shape.weeks = 52;
    years[0].description =
        "52 weeks of 1,000,000 lines from 5 January 2025 under FBB 7's names, 5,000 stations, 9 "
        "ports (v1)";
    years[1].shape.first_sunday = 20240107;
    years[1].shape.weeks = 104;
    years[1].shape.week.lines = 10000;
    years[1].shape.week.stations = 300;
    years[1].shape.week.ports = 4;
    years[1].shape.week.files = 50;
    years[1].shape.week.programs = 5;
    years[1].description =
        "104 weeks of 10,000 lines from 7 January 2024 under FBB 7's names, 300 stations, 4 "
        "ports (v1)";
    for (year_run& y : years) {
      const fs::path directory = data_ / y.directory;
      if (!prepare_bbs(directory, y.description,
                       [&] { return bench::write_year_bbs(directory.string(), y.shape); }))
        return fail(directory);
      for (const fs::directory_entry& log : fs::directory_iterator(directory / "log"))
        y.lines += count_lines(log.path());
      y.lines += count_lines(directory / "log" / "fbblog25.51");
      y.program = analyser(directory, output_to::file, repeat_);
      if (y.program.program.exit_code == 0 && !fs::exists(directory / "storico.html"))
        y.program.program.exit_code = -3;
    }

    const int crowded_counts[] = {50000, 500000};
    paired_result crowded[2];
    run_result crowded_floor[2];
    long long crowded_written[2] = {};
    int crowded_files[2] = {};
    for (int i = 0; i < 2; ++i) {
      fs::path directory = data_ / ("port-" + std::to_string(crowded_counts[i]));
      bench::crowded_port_shape shape;
      shape.stations = crowded_counts[i];
      std::string description = "one port with " + thousands(crowded_counts[i]) + " stations (v3)";
      if (!prepare_bbs(directory, description,
                       [&] { return bench::write_crowded_port_bbs(directory.string(), shape); }))
        return fail(directory);
      crowded[i] = analyser(directory, output_to::file, repeat_);
      crowded_floor[i] = week_floor(directory, repeat_, &crowded_written[i], &crowded_files[i]);
    }

    // The terminal: the same 1M-line run with its console on a
    // pseudo-terminal, line counter and all, against its console in a
    // file. The two alternate, so that whatever else the machine does
    // weighs on both alike; so do the baseline's.
    fs::path week_1m = data_ / "week-1000000";
    std::vector<run_result> on_terminal, into_file, base_terminal, base_file;
    for (int i = 0; i < 2 * repeat_ + 1; ++i) {
      on_terminal.push_back(analyser(week_1m, output_to::pty, 1).program);
      into_file.push_back(analyser(week_1m, output_to::file, 1).program);
      if (!paired()) continue;
      for (auto [output, runs] : {std::pair{output_to::pty, &base_terminal},
                                  std::pair{output_to::file, &base_file}}) {
        clean_bbs(week_1m);
        runs->push_back(run_child(analyser_argv(week_1m / "morvek-baseline"), week_1m, output));
      }
    }
    paired_result terminal{median_of(on_terminal), {}, 0};
    paired_result plain{median_of(into_file), {}, 0};
    if (paired()) {
      terminal.baseline = median_of(base_terminal);
      terminal.ratio = pair_ratio(on_terminal, base_terminal);
      plain.baseline = median_of(base_file);
      plain.ratio = pair_ratio(into_file, base_file);
    }

    fs::path statis_directory = data_ / "statis-1000000";
    fs::create_directories(statis_directory);
    if (!ensure_generated(
            statis_directory / ".generated", "STATIS.DAT of 1,000,000 records (v1)", [&] {
              return bench::write_statis((statis_directory / "STATIS.DAT").string(), 1000000, 3);
            }))
      return fail(statis_directory);
    clean_bbs(statis_directory);
    paired_result extractor_run = extractor({"/T"}, statis_directory);
    run_result extractor_floor = listing_floor(statis_directory);

    // The same connections as a 32-bit FBB 7 writes them, in order of
    // disconnection, and a twin of that file whose first record has a
    // callsign of seven characters, which makes it a DOS file known as such
    // at once. The two alternate, so that whatever else the machine does
    // weighs on both alike: the difference is the look at byte 6 of every
    // record and the second reading of the file that it takes.
    fs::path fbb7_directory = data_ / "statis-fbb7-1000000";
    fs::path twin_directory = data_ / "statis-fbb7-twin-1000000";
    fs::create_directories(fbb7_directory);
    fs::create_directories(twin_directory);
    if (!ensure_generated(fbb7_directory / ".generated",
                          "FBB 7 STATIS.DAT of 1,000,000 records in order of disconnection (v1)",
                          [&] {
                            return bench::write_fbb7_statis(
                                (fbb7_directory / "STATIS.DAT").string(), 1000000, 3);
                          }))
      return fail(fbb7_directory);
    if (!ensure_generated(twin_directory / ".generated",
                          "the FBB 7 STATIS.DAT with a seventh callsign character first (v1)",
                          [&] { return write_twin(fbb7_directory, twin_directory); }))
      return fail(twin_directory);
    std::vector<run_result> on_fbb7, on_twin, base_fbb7, base_twin;
    for (int i = 0; i < 2 * repeat_ + 1; ++i) {
      clean_bbs(fbb7_directory);
      on_fbb7.push_back(run_child({zentravo_, "/T"}, fbb7_directory, output_to::file));
      clean_bbs(twin_directory);
      on_twin.push_back(run_child({zentravo_, "/T"}, twin_directory, output_to::file));
      if (!paired()) continue;
      clean_bbs(fbb7_directory);
      base_fbb7.push_back(run_child({base_zentravo_, "/T"}, fbb7_directory, output_to::file));
      clean_bbs(twin_directory);
      base_twin.push_back(run_child({base_zentravo_, "/T"}, twin_directory, output_to::file));
    }
    paired_result fbb7_total{median_of(on_fbb7), {}, 0};
    paired_result twin_total{median_of(on_twin), {}, 0};
    if (paired()) {
      fbb7_total.baseline = median_of(base_fbb7);
      fbb7_total.ratio = pair_ratio(on_fbb7, base_fbb7);
      twin_total.baseline = median_of(base_twin);
      twin_total.ratio = pair_ratio(on_twin, base_twin);
    }
    // A month in the middle of the file: every record is read, those of the
    // month are listed.
    paired_result fbb7_month = extractor({"/M6", "/Y2013"}, fbb7_directory);
    run_result month_floor = listing_floor(fbb7_directory);
    clean_bbs(fbb7_directory);

    // The web pages: a week whose every station forwards on several ports,
    // and a week of 1,000 stations to print.
    fs::path forwarding_directory = data_ / "forwarding-5000";
    bench::forwarding_week_shape forwarding;
    if (!prepare_bbs(forwarding_directory,
                     "a week of 5,000 stations forwarding, each on 4 or 5 of 9 ports (v1)",
                     [&] {
                       return bench::write_forwarding_week_bbs(forwarding_directory.string(),
                                                               forwarding);
                     }))
      return fail(forwarding_directory);
    paired_result forwarding_run = analyser(forwarding_directory, output_to::file, repeat_);
    fs::path thousand_directory = data_ / "week-1000000-1000";
    bench::week_log_shape thousand;
    thousand.stations = 1000;
    if (!prepare_bbs(thousand_directory,
                     "week log of 1,000,000 lines, 1,000 stations, 9 ports, 300 files, 20 PG "
                     "programs, with the history (v4)",
                     [&] { return bench::write_week_bbs(thousand_directory.string(), thousand); }))
      return fail(thousand_directory);
    const run_result thousand_run = analyser(thousand_directory, output_to::file, 1).program;
    const run_result week_page_run = analyser(week_1m, output_to::file, 1).program;
    const std::string browser = find_program("chromium");
    page_cost sample_page, week_page, forwarding_page;
    int thousand_pages = -1;
    if (!browser.empty()) {
      const fs::path work = data_ / "browser";
      sample_page = measure_page(browser, work, FBB_SAMPLE_PAGE, repeat_);
      week_page = measure_page(browser, work, week_1m / "settimana.html", repeat_);
      forwarding_page =
          measure_page(browser, work, forwarding_directory / "settimana.html", repeat_);
      thousand_pages = printed_pages(browser, work, thousand_directory / "settimana.html");
    }

    std::printf(
        "morvek /T, everything written (report, per-station logs, directives, web pages; the weeks\n"
        "with the history and the numbers too):\n");
    for (const week& w : weeks) row(w.name, w.lines, "lines", w.program, &w.floor);
    long long crowded_lines[2];
    for (int i = 0; i < 2; ++i) {
      crowded_lines[i] =
          count_lines(data_ / ("port-" + std::to_string(crowded_counts[i])) / "log" / "MORVEK.51");
      std::string name = "one port, " + thousands(crowded_counts[i]) + " stations";
      row(name.c_str(), crowded_lines[i], "lines", crowded[i], &crowded_floor[i]);
    }
    row("5,000 stations forwarding", count_lines(forwarding_directory / "log" / "MORVEK.51"),
        "lines", forwarding_run, nullptr);
    row("1M lines, on a terminal", weeks[1].lines, "lines", terminal, nullptr);
    row("1M lines, console to a file", weeks[1].lines, "lines", plain, nullptr);
    std::printf("morvek /T /F 51 with the history of every week (STORICO) and the numbers (DATI):\n");
    for (const year_run& y : years) row(y.name, y.lines, "lines", y.program, nullptr);
    // The history's own cost: the year's run less that of the 1M-line week,
    // whose configuration is the same, its history that of its one week.
    const long long history_lines = years[0].lines - weeks[1].lines;
    const double history_seconds =
        years[0].program.program.seconds - weeks[1].program.program.seconds;
    const double history_rate = history_lines / history_seconds / 1e6;
    const double week_rate = weeks[1].lines / weeks[1].program.program.seconds / 1e6;
    std::printf("    the history alone: %s lines in %.3f s, %.2f M lines/s; the 1M-line week %.2f "
                "M lines/s\n",
                thousands(history_lines).c_str(), history_seconds, history_rate, week_rate);
    std::printf("zentravo /T:\n");
    row("STATIS.DAT, 1M records", 1000000, "records", extractor_run, &extractor_floor);
    row("FBB 7, 1M records", 1000000, "records", fbb7_total, nullptr);
    row("the same, DOS at once", 1000000, "records", twin_total, nullptr);
    std::printf("zentravo /M6 /Y2013:\n");
    row("FBB 7, 1M records", 1000000, "records", fbb7_month, &month_floor);
    std::printf(
        "\nThe floor of a morvek row reads its log into lines and writes each file the run\n"
        "wrote once, of the same size:\n");
    for (const week& w : weeks)
      std::printf("  %-28s %3d files %12s bytes\n", w.name, w.files,
                  thousands(w.written).c_str());
    for (int i = 0; i < 2; ++i) {
      std::string name = "one port, " + thousands(crowded_counts[i]) + " stations";
      std::printf("  %-28s %3d files %12s bytes\n", name.c_str(), crowded_files[i],
                  thousands(crowded_written[i]).c_str());
    }

    std::vector<verdict> verdicts;
    auto add = [&](std::string target, std::string figure, bool met, const run_result& r) {
      verdicts.push_back({std::move(target), std::move(figure), met && r.exit_code == 0});
    };
    char figure[160];
    for (int i = 1; i <= 2; ++i) {
      const week& w = weeks[i];
      const double ratio = w.program.program.seconds / w.floor.seconds;
      std::snprintf(figure, sizeof figure, "%.1f x (%.3f s, floor %.3f s)", ratio,
                    w.program.program.seconds, w.floor.seconds);
      add(std::string("morvek ") + (i == 1 ? "1M" : "10M") + " lines: at most 5 x the floor",
          figure, ratio <= 5, w.program.program);
    }
    std::snprintf(figure, sizeof figure, "%.1f MiB", weeks[1].program.program.peak_kib / 1024.0);
    add("morvek 1M lines: peak memory under 64 MiB", figure,
        weeks[1].program.program.peak_kib < 64 * 1024, weeks[1].program.program);
    double growth = weeks[2].program.program.seconds / weeks[1].program.program.seconds;
    std::snprintf(figure, sizeof figure, "%.2f x (%.3f s against %.3f s)", growth,
                  weeks[2].program.program.seconds, weeks[1].program.program.seconds);
    add("morvek 10M lines: at most 11 x the time of 1M", figure, growth <= 11,
        weeks[2].program.program);
    std::snprintf(figure, sizeof figure, "%.3f s", crowded[0].program.seconds);
    add("one port, 50,000 stations: under 1 s", figure, crowded[0].program.seconds < 1,
        crowded[0].program);
    double crowd_growth = crowded[1].program.seconds / crowded[0].program.seconds;
    std::snprintf(figure, sizeof figure, "%.2f x (%.3f s against %.3f s)", crowd_growth,
                  crowded[1].program.seconds, crowded[0].program.seconds);
    add("one port, 10 x the stations: at most 15 x the time", figure, crowd_growth <= 15,
        crowded[1].program);
    const double crowd_rate = crowded_lines[1] / crowded[1].program.seconds / 1e6;
    std::snprintf(figure, sizeof figure, "%.2f M lines/s (%.3f s)", crowd_rate,
                  crowded[1].program.seconds);
    add("one port, 500,000 stations: at least 2 M lines/s", figure, crowd_rate >= 2,
        crowded[1].program);
    std::snprintf(figure, sizeof figure, "%.1f MiB", crowded[1].program.peak_kib / 1024.0);
    add("one port, 500,000 stations: at most 100 MiB", figure,
        crowded[1].program.peak_kib <= 100 * 1024, crowded[1].program);
    double extractor_ratio = extractor_run.program.seconds / extractor_floor.seconds;
    std::snprintf(figure, sizeof figure, "%.1f x (%.3f s, floor %.3f s)", extractor_ratio,
                  extractor_run.program.seconds, extractor_floor.seconds);
    add("zentravo 1M records: at most 10 x the floor", figure, extractor_ratio <= 10,
        extractor_run.program);
    // Pair by pair, so that a drift of the machine's speed between pairs
    // does not count.
    double choice_cost = pair_ratio(on_fbb7, on_twin);
    choice_cost = choice_cost > 0 ? choice_cost - 1 : 0;
    std::snprintf(figure, sizeof figure, "%+.1f %% (%.3f s against %.3f s)", choice_cost * 100,
                  fbb7_total.program.seconds, twin_total.program.seconds);
    add("layout from byte 6 of every record: within 5 %", figure, choice_cost <= 0.05,
        fbb7_total.program);
    double month_ratio = fbb7_month.program.seconds / month_floor.seconds;
    std::snprintf(figure, sizeof figure, "%.1f x (%.3f s, floor %.3f s)", month_ratio,
                  fbb7_month.program.seconds, month_floor.seconds);
    add("zentravo, a month of 1M records: at most 10 x the floor", figure, month_ratio <= 10,
        fbb7_month.program);
    // A terminal may cost its own writes, but no more than the noise of
    // a run: within 5 % of the same run into a file.
    double terminal_cost = terminal.program.seconds / plain.program.seconds - 1;
    std::snprintf(figure, sizeof figure, "%+.1f %% (%.3f s against %.3f s)", terminal_cost * 100,
                  terminal.program.seconds, plain.program.seconds);
    add("console on a terminal: nothing measurable (within 5 %)", figure, terminal_cost <= 0.05,
        terminal.program);
    std::snprintf(figure, sizeof figure, "%.2f M lines/s against %.2f M lines/s", history_rate,
                  week_rate);
    add("the history's lines: at least 90 % of the 1M week's rate", figure,
        history_seconds > 0 && history_rate >= 0.9 * week_rate, years[0].program.program);
    std::snprintf(figure, sizeof figure, "%.1f MiB against %.1f MiB",
                  years[0].program.program.peak_kib / 1024.0,
                  weeks[1].program.program.peak_kib / 1024.0);
    add("a year's history: peak memory at most 2 x the 1M week's", figure,
        years[0].program.program.peak_kib <= 2 * weeks[1].program.program.peak_kib,
        years[0].program.program);
    std::snprintf(figure, sizeof figure, "%.3f s", years[1].program.program.seconds);
    add("two years of 10,000-line weeks: under 0.5 s", figure,
        years[1].program.program.seconds < 0.5, years[1].program.program);
    if (paired()) {
      // The rows without a target of their own: none slower than the
      // baseline by more than the noise of a run.
      const std::pair<const char*, const paired_result*> others[] = {
          {"week log, 100k lines", &weeks[0].program},
          {"one port, 50,000 stations", &crowded[0]},
          {"5,000 stations forwarding", &forwarding_run},
          {"1M lines, on a terminal", &terminal},
          {"1M lines, console to a file", &plain},
          {"two years, 10,000 a week", &years[1].program},
          {"zentravo STATIS.DAT, 1M records", &extractor_run},
          {"zentravo FBB 7, 1M records", &fbb7_total},
          {"zentravo the same, DOS at once", &twin_total},
          {"zentravo /M6 /Y2013", &fbb7_month}};
      const char* worst = others[0].first;
      double worst_ratio = 0;
      bool all_ran = true;
      for (const auto& [name, pair] : others) {
        all_ran = all_ran && pair->program.exit_code == 0 && pair->baseline.exit_code == 0;
        if (pair->ratio > worst_ratio) {
          worst_ratio = pair->ratio;
          worst = name;
        }
      }
      std::snprintf(figure, sizeof figure, "%+.1f %% at most (%s)", (worst_ratio - 1) * 100,
                    worst);
      add("every other row: within 5 % of the baseline", figure,
          all_ran && worst_ratio > 0 && worst_ratio <= 1.05, weeks[0].program.program);
    }

    if (browser.empty()) {
      std::printf("web pages: chromium not found, the pages were not measured\n");
    } else {
      std::printf(
          "web pages in headless Chromium, 1366 px wide (median of %d runs; the time from the\n"
          "start of loading to the whole body parsed, styled and laid out, then the browser's\n"
          "whole run):\n",
          repeat_);
      auto page_row = [](const char* name, const page_cost& cost) {
        std::printf("  %-26s %12s bytes %9.1f ms %9.3f s%s\n", name, thousands(cost.bytes).c_str(),
                    cost.laid_out_ms, cost.run_seconds, cost.laid_out_ms < 0 ? "  (FAILED)" : "");
      };
      page_row("the sample week", sample_page);
      page_row("week log, 1M lines", week_page);
      page_row("5,000 stations forwarding", forwarding_page);
      std::printf("  %-26s printed on %d A4 pages\n", "1M lines, 1,000 stations", thousand_pages);
    }

    if (!browser.empty()) {
      std::snprintf(figure, sizeof figure, "%s bytes", thousands(week_page.bytes).c_str());
      add("the 1M-line week's page: at most 1,000,000 bytes", figure,
          week_page.bytes > 0 && week_page.bytes <= 1000000, week_page_run);
      double page_ratio = week_page.laid_out_ms / sample_page.laid_out_ms;
      std::snprintf(figure, sizeof figure, "%.1f x (%.1f ms against %.1f ms)", page_ratio,
                    week_page.laid_out_ms, sample_page.laid_out_ms);
      add("its drawing: at most 4 x the sample week's", figure,
          week_page.laid_out_ms > 0 && sample_page.laid_out_ms > 0 && page_ratio <= 4,
          week_page_run);
      std::snprintf(figure, sizeof figure, "%s bytes", thousands(forwarding_page.bytes).c_str());
      add("5,000 forwarding stations' page: at most 3,000,000 bytes", figure,
          forwarding_page.bytes > 0 && forwarding_page.bytes <= 3000000, forwarding_run.program);
      double forwarding_ratio = forwarding_page.laid_out_ms / sample_page.laid_out_ms;
      std::snprintf(figure, sizeof figure, "%.1f x (%.1f ms against %.1f ms)", forwarding_ratio,
                    forwarding_page.laid_out_ms, sample_page.laid_out_ms);
      add("its drawing: at most 20 x the sample week's", figure,
          forwarding_page.laid_out_ms > 0 && sample_page.laid_out_ms > 0 &&
              forwarding_ratio <= 20,
          forwarding_run.program);
      std::snprintf(figure, sizeof figure, "%d pages", thousand_pages);
      add("1,000 stations on 9 ports: printed on at most 60 A4 pages", figure,
          thousand_pages > 0 && thousand_pages <= 60, thousand_run);
    }

    std::printf("\nTargets:\n");
    bool all = true;
    for (const verdict& v : verdicts) {
      std::printf("  %-6s %-56s %s\n", v.met ? "met" : "NOT", v.target.c_str(), v.figure.c_str());
      all = all && v.met;
    }
    return all ? 0 : 1;
  }

 private:
  static long long count_lines(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
  }

  // The FBB 7 file with byte 6 of its first record a letter.
  static bool write_twin(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::copy_file(from / "STATIS.DAT", to / "STATIS.DAT", fs::copy_options::overwrite_existing,
                  error);
    if (error) return false;
    std::fstream file(to / "STATIS.DAT", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(6);
    file.put('Z');
    return static_cast<bool>(file.flush());
  }

  int fail(const fs::path& directory) {
    std::fprintf(stderr, "fbb_bench: cannot write the inputs in %s\n", directory.c_str());
    return 2;
  }

  std::string self_, morvek_, zentravo_, base_morvek_, base_zentravo_;
  fs::path data_;
  int repeat_;
};

std::string own_path(const char* argv0) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

int usage() {
  std::fprintf(stderr,
               "usage: fbb_bench --morvek PATH --zentravo PATH [--baseline-morvek PATH\n"
               "                 --baseline-zentravo PATH] [--data DIR] [--repeat N]\n"
               "       fbb_bench --write-year DIR SUNDAY WEEKS LINES STATIONS PORTS FILES "
               "PROGRAMS SEED\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--floor-lines") == 0) return floor_lines(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "--floor-week") == 0) return floor_week(argc, argv);
  if (argc >= 5 && std::strcmp(argv[1], "--floor-copy") == 0)
    return floor_copy(argv[2], argv[3], std::atoll(argv[4]));
  // A year of weekly logs of a given shape, for a fixture of the tests: the
  // BBS directory, the first Sunday (YYYYMMDD) and the number of weeks, then
  // the shape of each week.
  if (argc >= 2 && std::strcmp(argv[1], "--write-year") == 0) {
    if (argc != 11) return usage();
    bench::year_log_shape shape;
    shape.first_sunday = std::atoll(argv[3]);
    shape.weeks = std::atoi(argv[4]);
    shape.week.lines = std::atoll(argv[5]);
    shape.week.stations = std::atoi(argv[6]);
    shape.week.ports = std::atoi(argv[7]);
    shape.week.files = std::atoi(argv[8]);
    shape.week.programs = std::atoi(argv[9]);
    shape.week.seed = std::strtoull(argv[10], nullptr, 10);
    if (shape.weeks < 1 || shape.week.lines < 1 || shape.week.stations < 12 ||
        shape.week.ports < 1 || shape.week.ports > 9 || shape.week.files < 1 ||
        shape.week.programs < 1)
      return usage();
    return bench::write_year_bbs(argv[2], shape) ? 0 : 1;
  }

  std::string morvek, zentravo, base_morvek, base_zentravo, data = "bench-data";
  int repeat = 5;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    if (arg == "--morvek")
      morvek = argv[++i];
    else if (arg == "--zentravo")
      zentravo = argv[++i];
    else if (arg == "--baseline-morvek")
      base_morvek = argv[++i];
    else if (arg == "--baseline-zentravo")
      base_zentravo = argv[++i];
    else if (arg == "--data")
      data = argv[++i];
    else if (arg == "--repeat")
      repeat = std::max(1, std::atoi(argv[++i]));
    else
      return usage();
  }
  if (morvek.empty() || zentravo.empty()) return usage();
  // Both programs of the baseline, or neither.
  if (base_morvek.empty() != base_zentravo.empty()) return usage();
  std::error_code error;
  fs::path data_path = fs::absolute(data, error);
  auto absolute = [](const std::string& path) {
    return path.empty() ? path : fs::absolute(path).string();
  };
  bench_run run(own_path(argv[0]), absolute(morvek), absolute(zentravo), absolute(base_morvek),
                absolute(base_zentravo), data_path, repeat);
  return run.run_all();
}
