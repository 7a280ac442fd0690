/*
 * Checks which log files a run picks and what the passes over them count, print and report on
 * failure. Most choice tests hand a list of names and dates to the choosing functions, or make
 * real files with set modification times and list them. The scan tests go through scan_bench,
 * which joins a temporary log directory, the run state and a recording console; each test writes
 * files, sets or chooses their names, calls scan() and then reads totals, transcript and failure
 * detail from the bench. File dates are read in local time, so tests that depend on the zone set
 * it before they write a file.
 */
#include "scan/log_files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/test_console.h"
#include "edge/text_format.h"
#include "errors.h"
#include "scan/log_names.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;
using edge::strprintf;

// The scan's results are checked through the totals and the scan state, which the handler fills in
// by itself, so the events it reports on the side can be dropped here.
class no_events final : public scan_events {
 public:
  void update_user_stats(std::string_view, char, int32_t) override {}
  void record_download(std::string_view, std::string_view) override {}
  void record_pg_use(std::string_view) override {}
};

// Calendar time of a local "YYYY-MM-DD HH:MM".
std::time_t local_time(const char* text) {
  // Zeroed first, because the text gives no seconds and sscanf fills only the five fields named;
  // mktime reads the others too.
  std::tm t{};
  std::sscanf(text, "%d-%d-%d %d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min);
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // A negative value makes mktime work out whether summer time holds on that date. The result
  // depends on the time zone in force at the call, so a time_zone object has to exist before the
  // first file is dated.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// A directory of its own for each object, removed with its contents when the object goes. The
// process id keeps parallel test processes apart, and the serial number keeps apart the several
// benches that live at once inside one test.
class temp_dir {
 public:
  temp_dir() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("log_files_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(path_);
  }
  ~temp_dir() { fs::remove_all(path_); }
  // The directory as the settings hold it, ending in a separator.
  std::string log_dir() const { return path_.string() + "/"; }
  void write(const std::string& name, const std::string& bytes, const char* mtime = nullptr) {
    // The stream is a temporary, closed and flushed at the end of this statement. That has to come
    // before touch(), since bytes written later would set the modification time to the present
    // again.
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    if (mtime != nullptr) touch(name, mtime);
  }
  // Sets access and modification time to the same whole second. It works on a directory as well as
  // on a file, which MixedNamesInOneChoice needs. A failed assertion leaves only this function:
  // the test is marked as failed but goes on.
  void touch(const std::string& name, const char* mtime) {
    std::time_t when = local_time(mtime);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (path_ / name).c_str(), times, 0), 0) << name;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// After the name and its dot come at most two characters, and they need not be digits: "MORVEK."
// and "Morvek.x!" pass, "MORVEK.123" has one too many. Without the dot nothing may follow, so
// "MORVEKS" and "MORVEK51" fail.
TEST(LogFiles, LogNames) {
  for (const char* name : {"MORVEK", "MORVEK.", "MORVEK.7", "MORVEK.51", "morvek.07", "Morvek.x!"})
    EXPECT_TRUE(is_log_name(name)) << name;
  for (const char* name : {"MORVEK.123", "MORVEKS", "MORVEK51", "MORVE.51", "XMORVEK.51", ""})
    EXPECT_FALSE(is_log_name(name)) << name;
}

// The start values matter because find_latest_logs writes a name only when it finds a file for it.
// With one file and the start value " ", no earlier date exists, the name is still shorter than 8
// characters and becomes that of the newest file. "MORVEK.00" has 9 characters and therefore
// stays. The same length test discards a previous file called just "MORVEK", although it was found
// by date.
TEST(LogFiles, ChoiceOfTheTwoFiles) {
  struct {
    const char* what;
    std::vector<log_candidate> files;  // in the order of the search
    const char* first_start;
    const char* second_start;
    const char* first;
    const char* second;
  } cases[] = {
      {"no file", {}, " ", " ", " ", " "},
      {"one file", {{"MORVEK.51", 20261222}}, " ", " ", "MORVEK.51", "MORVEK.51"},
      {"all of the same date: the first of them",
       {{"MORVEK.49", 20261222}, {"MORVEK.50", 20261222}, {"MORVEK.51", 20261222}},
       " ", " ", "MORVEK.49", "MORVEK.49"},
      {"newest and previous",
       {{"MORVEK.49", 20261207}, {"MORVEK.50", 20261214}, {"MORVEK.51", 20261222}},
       " ", " ", "MORVEK.50", "MORVEK.51"},
      {"ties go to the first returned",
       {{"MORVEK.48", 20261214}, {"MORVEK.49", 20261214}, {"MORVEK.50", 20261222},
        {"MORVEK.51", 20261222}},
       " ", " ", "MORVEK.48", "MORVEK.50"},
      {"by date, not by name",
       {{"MORVEK.01", 20270104}, {"MORVEK.52", 20261228}, {"MORVEK.53", 20261221}},
       " ", " ", "MORVEK.52", "MORVEK.01"},
      {"/F 0 and no previous file: MORVEK.00 stays",
       {{"MORVEK.51", 20261222}}, "MORVEK.00", "MORVEK.01", "MORVEK.00", "MORVEK.51"},
      {"/F 0 and no file at all", {}, "MORVEK.00", "MORVEK.01", "MORVEK.00", "MORVEK.01"},
      {"/F 0 with a previous file",
       {{"MORVEK.50", 20261214}, {"MORVEK.51", 20261222}}, "MORVEK.00", "MORVEK.01",
       "MORVEK.50", "MORVEK.51"},
      {"a previous name shorter than 8 characters counts as none",
       {{"MORVEK", 20261214}, {"MORVEK.51", 20261222}}, " ", " ", "MORVEK.51", "MORVEK.51"},
  };
  for (const auto& c : cases) {
    run_options options;
    options.first_log_name = c.first_start;
    options.second_log_name = c.second_start;
    find_latest_logs(options, c.files);
    EXPECT_EQ(options.first_log_name, c.first) << c.what;
    EXPECT_EQ(options.second_log_name, c.second) << c.what;
  }
}

// Rome is an hour ahead of UTC in December, so 00:30 on the 22nd is 23:30 UTC on the 21st; the
// expected 20261222 shows that the local date is taken. The directory MORVEK.52 drops out as it is
// no regular file, while the link MORVEK.5 stays, with the date of the file it points to.
TEST(LogFiles, CandidatesAreRegularFilesWithLocalDates) {
  time_zone rome("Europe/Rome");
  temp_dir dir;
  dir.write("MORVEK.51", "", "2026-12-22 00:30");  // 21 December in UTC
  dir.write("morvek.50", "", "2026-12-21 23:59");
  dir.write("MORVEK", "", "2026-12-01 12:00");
  dir.write("MORVEK.123", "", "2026-12-22 12:00");
  dir.write("MORVEKX", "", "2026-12-22 12:00");
  dir.write("other.txt", "", "2026-12-22 12:00");
  fs::create_directory(dir.path() / "MORVEK.52");
  fs::create_symlink("MORVEK.51", dir.path() / "MORVEK.5");

  std::vector<log_candidate> found = list_log_candidates(dir.log_dir());
  std::vector<std::pair<std::string, calendar_date>> seen;
  for (const log_candidate& c : found) seen.emplace_back(c.name, c.date);
  // In byte order capitals come before small letters, so "morvek.50" is last although its number
  // is lower than 51.
  std::vector<std::pair<std::string, calendar_date>> expected = {
      {"MORVEK", 20261201}, {"MORVEK.5", 20261222}, {"MORVEK.51", 20261222},
      {"morvek.50", 20261221}};
  EXPECT_EQ(seen, expected);
  // A log directory that does not exist gives an empty list and no exception; the failure is
  // reported later, when the scan tries to open a log.
  EXPECT_TRUE(list_log_candidates(dir.log_dir() + "missing/").empty());
}

// Nearly 24 hours lie between the two files, but both have the date 20261222. The first in name
// order is the newest, no file has an earlier date, and so both names become MORVEK.51.
TEST(LogFiles, SameDayDifferentTimesIsATie) {
  temp_dir dir;
  dir.write("MORVEK.51", "", "2026-12-22 00:01");
  dir.write("MORVEK.52", "", "2026-12-22 23:59");
  run_options options;
  find_latest_logs(options, list_log_candidates(dir.log_dir()));
  EXPECT_EQ(options.second_log_name, "MORVEK.51");
  EXPECT_EQ(options.first_log_name, "MORVEK.51");
}

// A log directory and a scan over it, yesterday being 21 December 2026.
struct scan_bench {
  temp_dir dir;
  run_state state;
  test_console screen;
  fixed_clock clock{1000};
  no_events events;

  // The three forms of yesterday have to agree: scan_logs compares the day of the last line with
  // yesterday_mmdd, while the year check of the fbblogYY.WW files uses the full date. A test that
  // changes the day must change them together, as bbs_until does.
  scan_bench() {
    state.config.log_dir = dir.log_dir();
    state.options.yesterday_mmdd = "1221";
    state.options.yesterday_yy = "26";
    state.options.yesterday = 20261221;
  }
  void names(const char* first, const char* second) {
    state.options.first_log_name = first;
    state.options.second_log_name = second;
  }
  // Empty when the scan completes, else the message it failed with.
  std::string scan() {
    // The handler lives only for this call and works on the bench's state, so the totals can still
    // be read after it is gone, also after a failure halfway through the passes.
    log_line_handler handler(state, screen, clock, events);
    try {
      scan_logs(state, screen, handler);
    } catch (const fatal_error& failure) {
      // Copied here because the exception ends with the catch block. After a scan that completes,
      // the field keeps its earlier value, which is empty on a new bench.
      detail = failure.detail();
      return failure.what();
    }
    return {};
  }
  // The line on standard error of the failure, with @DIR@ for the log
  // directory.
  std::string detail_seen() const {
    std::string text = detail;
    const std::string log_dir = state.config.log_dir;
    for (std::size_t at = text.find(log_dir); at != std::string::npos; at = text.find(log_dir, at))
      text.replace(at, log_dir.size(), "@DIR@");
    return text;
  }
  std::string detail;
  // The files the passes read, in order.
  std::string passes() const {
    // The transcript shows coloured text in braces, and the scan prints the name of each pass that
    // way before it opens the file. A file that cannot be opened is therefore listed too, whereas
    // a link skipped as already read is not. The name is the one in the options, whatever the
    // spelling on disk.
    std::string out;
    const std::string& t = screen.transcript;
    for (std::size_t at = t.find('{'); at != std::string::npos; at = t.find('{', at + 1))
      out += (out.empty() ? "" : " ") + t.substr(at + 1, t.find('}', at) - at - 1);
    return out;
  }
};

// One line is month, day, hour 12, minute 00, two skipped digits, channel 03 and the code SI, as
// in "122112000003SI". It carries no year: a scan can learn that only from the file's name.
std::string lines_of(const char* mmdd, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(mmdd) + "1200" + "0003SI\r\n";
  return text;
}

// Both texts are written out again here and not taken from the scan, so that a change to what the
// user sees makes these tests fail.
const char no_date[] = "\nNon trovo la data corrispondente in questo log\n\x07\n";
const char no_file[] = "\nNon trovo il file di log\n\x07\n";

// MORVEK.50 ends on the 20th and gives no line, so the second pass comes from the retry for too
// few lines and not from the continuation of yesterday. That is why the transcript has no colour
// change between the passes. Three lines are enough to complete the scan but too few for the Stop
// row.
TEST(LogScan, YesterdayEntirelyInTheNewestFile) {
  scan_bench bench;
  bench.dir.write("MORVEK.50", lines_of("1220", 4));
  bench.dir.write("MORVEK.51", lines_of("1221", 3) + lines_of("1222", 1));
  bench.names("MORVEK.50", "MORVEK.51");
  EXPECT_EQ(bench.scan(), "");
  EXPECT_EQ(bench.passes(), "MORVEK.50 MORVEK.51");
  EXPECT_EQ(bench.state.totals.lines_counted, 3);
  EXPECT_EQ(bench.screen.transcript,
            "<8,1>Log in esame : {MORVEK.50}  attendi....<end of pass>"
            "<8,1>Log in esame : {MORVEK.51}  attendi...."
            "<9,1>Start scansione: 21/12/26 ore: 12.00\n<10,1><10,1><10,1><end of pass>");
}

// The first file already gives 3 lines, enough to finish, but its last line is of yesterday, so
// the scan must go on into the newer file. The total of 3 + 3 = 6 is also just above the 5 that
// the Stop row needs.
TEST(LogScan, WeekChangedDuringYesterday) {
  for (bool hide : {false, true}) {
    scan_bench bench;
    bench.state.options.hide_progress = hide;
    bench.dir.write("MORVEK.50", lines_of("1220", 1) + lines_of("1221", 3));
    bench.dir.write("MORVEK.51", lines_of("1221", 3) + lines_of("1222", 2));
    bench.names("MORVEK.50", "MORVEK.51");
    EXPECT_EQ(bench.scan(), "");
    EXPECT_EQ(bench.passes(), "MORVEK.50 MORVEK.51");
    EXPECT_EQ(bench.state.totals.lines_counted, 6);
    // The newest file's name blinks, unless the progress is hidden.
    bool blinks = bench.screen.transcript.find(
                      "<end of pass><colour 135><8,1>Log in esame : {MORVEK.51}") !=
                  std::string::npos;
    EXPECT_EQ(blinks, !hide);
    // The 32 blanks come from printing an empty string in a field of that width, after the time of
    // the scan's end.
    EXPECT_NE(bench.screen.transcript.find("<11,1>Stop  scansione: 21/12/26 ore: 12.00" +
                                           std::string(32, ' ') + "\n"),
              std::string::npos);
  }
}

// The last line of MORVEK.50 is of yesterday, which would lead a daily scan into the next file.
// Weekly mode does not continue, and a name without a year sets no period, so the lines of the
// 15th count as well: 2 + 1 = 3. With week_log_names left empty, scan_logs uses its ordinary
// passes.
TEST(LogScan, WeeklyModeReadsOnlyTheFirstFile) {
  scan_bench bench;
  bench.state.options.weekly_mode = true;
  bench.dir.write("MORVEK.50", lines_of("1215", 2) + lines_of("1221", 1));
  bench.dir.write("MORVEK.51", lines_of("1221", 3));
  bench.names("MORVEK.50", "MORVEK.51");
  EXPECT_EQ(bench.scan(), "");
  EXPECT_EQ(bench.passes(), "MORVEK.50");
  EXPECT_EQ(bench.state.totals.lines_counted, 3);
}

// MORVEK.52 does not exist. That is no failure here: the scan continues only into a file it can
// find, and at least 2 lines are already counted.
TEST(LogScan, StopRowOnlyAboveFiveLines) {
  for (int lines : {5, 6}) {
    scan_bench bench;
    bench.dir.write("MORVEK.51", lines_of("1221", lines));
    bench.names("MORVEK.51", "MORVEK.52");
    EXPECT_EQ(bench.scan(), "");
    bool stop_row = bench.screen.transcript.find("Stop  scansione") != std::string::npos;
    EXPECT_EQ(stop_row, lines == 6) << lines;
  }
}

// The retry is what separates these cases. With /F 52 one line is too few and MORVEK.53 has not
// been read, so a second pass starts and fails on opening it. With the same name twice the scan
// stops after one pass, as reading the file again would turn its 1 line into 2 and hide the
// shortage. Two different files are both read before the shortage is reported.
TEST(LogScan, Failures) {
  struct {
    const char* what;
    const char* first;
    const char* second;
    std::vector<std::pair<const char*, std::string>> files;
    std::string message;
    const char* passes;
    int64_t lines;
    const char* detail;  // the line on standard error
  } cases[] = {
      {"no file matched: both names a blank", " ", " ", {}, no_file, " ", 0,
       "no log file in @DIR@: no file named fbblogYY.WW, FBBLOG.WW, MORVEK.WW or MORVEK, in any "
       "letter case"},
      {"/F 52 without MORVEK.53", "MORVEK.52", "MORVEK.53",
       {{"MORVEK.52", lines_of("1221", 1)}}, no_file, "MORVEK.52 MORVEK.53", 1,
       "no log file MORVEK.53 in @DIR@, in any letter case"},
      {"a line of yesterday in each file is not enough", "MORVEK.50", "MORVEK.51",
       {{"MORVEK.50", lines_of("1220", 2)}, {"MORVEK.51", lines_of("1221", 1)}}, no_date,
       "MORVEK.50 MORVEK.51", 1,
       "1 line of 21/12 (yesterday) in @DIR@MORVEK.50 and @DIR@MORVEK.51, at least 2 are needed"},
      {"the only file, read once", "MORVEK.51", "MORVEK.51",
       {{"MORVEK.51", lines_of("1221", 1)}}, no_date, "MORVEK.51", 1,
       "1 line of 21/12 (yesterday) in @DIR@MORVEK.51, at least 2 are needed"},
      {"nothing of yesterday", "MORVEK.50", "MORVEK.51",
       {{"MORVEK.50", lines_of("1219", 2)}, {"MORVEK.51", lines_of("1222", 2)}}, no_date,
       "MORVEK.50 MORVEK.51", 0,
       "0 lines of 21/12 (yesterday) in @DIR@MORVEK.50 and @DIR@MORVEK.51, at least 2 are needed"},
      {"after the continuation, still too few", "MORVEK.50", "MORVEK.51",
       {{"MORVEK.50", lines_of("1221", 1)}, {"MORVEK.51", lines_of("1222", 1)}}, no_date,
       "MORVEK.50 MORVEK.51", 1,
       "1 line of 21/12 (yesterday) in @DIR@MORVEK.50 and @DIR@MORVEK.51, at least 2 are needed"},
      {"empty files", "MORVEK.50", "MORVEK.51", {{"MORVEK.50", ""}, {"MORVEK.51", ""}}, no_date,
       "MORVEK.50 MORVEK.51", 0,
       "0 lines of 21/12 (yesterday) in @DIR@MORVEK.50 and @DIR@MORVEK.51, at least 2 are needed"},
  };
  for (const auto& c : cases) {
    scan_bench bench;
    for (const auto& [name, bytes] : c.files) bench.dir.write(name, bytes);
    bench.names(c.first, c.second);
    EXPECT_EQ(bench.scan(), c.message) << c.what;
    EXPECT_EQ(bench.passes(), c.passes) << c.what;
    EXPECT_EQ(bench.state.totals.lines_counted, c.lines) << c.what;
    EXPECT_EQ(bench.detail_seen(), c.detail) << c.what;
  }
  // A whole week has no day to look for.
  scan_bench weekly;
  // Yesterday is still set on this bench, so the expected text shows that weekly mode leaves the
  // day out of the message.
  weekly.state.options.weekly_mode = true;
  weekly.dir.write("MORVEK.51", lines_of("1215", 1));
  weekly.names("MORVEK.51", "MORVEK.51");
  EXPECT_EQ(weekly.scan(), no_date);
  EXPECT_EQ(weekly.detail_seen(), "1 line in @DIR@MORVEK.51, at least 2 are needed");
  // A log directory that is not there.
  scan_bench missing;
  // detail_seen() replaces the directory as it stands in the settings, so "nolog/" disappears into
  // @DIR@ as well. The directory is checked before the name, and so the blank name does not lead
  // to the message that lists the log names.
  missing.state.config.log_dir = missing.dir.log_dir() + "nolog/";
  missing.names(" ", " ");
  EXPECT_EQ(missing.scan(), no_file);
  EXPECT_EQ(missing.detail_seen(), "log directory @DIR@: No such file or directory");
}

// The two halves fail at different points: a directory is refused when the reader opens it, while
// the second file opens and fails only when it is read.
TEST(LogScan, ADirectoryOrAnUnreadableFileIsAFailure) {
  scan_bench bench;
  fs::create_directory(bench.dir.path() / "MORVEK.51");
  bench.names("MORVEK.51", "MORVEK.52");
  EXPECT_EQ(bench.scan(), no_file);

  EXPECT_EQ(bench.detail_seen(), "cannot open @DIR@MORVEK.51: Is a directory");

  // Reading this file fails with an input/output error.
  scan_bench proc;
  // On Linux /proc/self/mem can be opened, but address 0 is not mapped and the first read gives
  // EIO. The name "mem" has no year digits, so no period rules the file out and it really is read.
  // Without this failure a partly read log would give a report that looks complete.
  proc.state.config.log_dir = "/proc/self/";
  proc.names("mem", "mem");
  EXPECT_EQ(proc.scan(), "\nErrore nella lettura del file /proc/self/mem\n\x07\n");
  EXPECT_EQ(proc.detail, "reading /proc/self/mem: Input/output error");
}

// The passes show the names as the options hold them, while the files are opened under their own
// spelling. The first ends on yesterday and the scan goes on: 1 + 2 = 3 lines.
TEST(LogScan, NamesAreFoundWhateverTheirCase) {
  scan_bench bench;
  bench.dir.write("morvek.51", lines_of("1220", 1) + lines_of("1221", 1));
  bench.dir.write("Morvek.52", lines_of("1221", 2));
  bench.names("MORVEK.51", "MORVEK.52");  // as /F 51 forms them
  EXPECT_EQ(bench.scan(), "");
  EXPECT_EQ(bench.passes(), "MORVEK.51 MORVEK.52");
  EXPECT_EQ(bench.state.totals.lines_counted, 3);
}

// The names differ, so only the identity of the file behind the link tells that it was read. Read
// again, its single line would count twice, reach the minimum of 2 and turn this failure into a
// success.
TEST(LogScan, AnotherNameOfAFileReadAlreadyIsNotReadAgain) {
  scan_bench bench;
  bench.dir.write("MORVEK.50", lines_of("1221", 1));
  fs::create_symlink("MORVEK.50", bench.dir.path() / "MORVEK.51");
  bench.names("MORVEK.50", "MORVEK.51");
  EXPECT_EQ(bench.scan(), no_date);
  EXPECT_EQ(bench.passes(), "MORVEK.50");
  EXPECT_EQ(bench.state.totals.lines_counted, 1);
}

TEST(LogScan, DamagedFileCountsEachGoodLineOnce) {
  std::string garbage;
  // The 12 bytes are repeated over 4096 places and include a line feed, so the garbage is cut into
  // several hundred short lines, none of which may count or stop the scan.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>("\x80\xff\xa5 \t\nQZ#:\r\x01"[i % 12]);
  using namespace std::string_literals;
  // The suffix s applies to all the joined literals and keeps the NUL bytes; without it the string
  // would end at the first one. The literal is split after "\x00" because a hex escape takes in
  // every hex digit that follows, and the "03" of the next part would become part of it.
  std::string bytes =
      "122112000003SI\r\n"                             // 1, CR LF
      "\n\r\n"                                         // empty lines
      "122112010003SI\n"                               // 2, LF
      "\x00\x01\xff garbage 122112000003SI\n"            // ends at its NUL
      "1221120200\x00" "03SI\n"                        // cut before its code
      "122112030003SI \x00 after the NUL\n"s +          // 3
      "122112040003MS 1B X #5 " + std::string(1000000, 'A') + "\r\n" +  // 4, a long line
      garbage + "\n" +
      "122112050003SI";                                // 5, no line end
  for (bool weekly : {false, true}) {
    scan_bench bench;
    bench.state.options.weekly_mode = weekly;
    bench.dir.write("MORVEK.51", bytes);
    bench.names("MORVEK.51", "MORVEK.51");
    EXPECT_EQ(bench.scan(), "");
    // Four SI lines and one MS line make the 5, and the 5 bytes come from the "#5" of the MS line,
    // which has to be handled whole despite its million characters. The end time 12.05 shows that
    // the last line counts though it has no line end.
    EXPECT_EQ(bench.state.totals.lines_counted, 5);
    EXPECT_EQ(bench.state.totals.resets, 4);
    EXPECT_EQ(bench.state.totals.written_total_bytes, 5);
    EXPECT_EQ(bench.state.scan.scan_end, "21/12/26 ore: 12.05");
  }
}


// The BBS's names of every shape take part in one choice by date; the names
// keep their case, and look-alikes are no candidates.
TEST(LogFiles, MixedNamesInOneChoice) {
  time_zone utc("UTC");
  struct {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, date
    const char* first;
    const char* second;
  } cases[] = {
      {"the DOS name, then FBB 7's",
       {{"MORVEK.49", "2026-12-07 12:00"}, {"FBBLOG.50", "2026-12-14 12:00"},
        {"fbblog26.51", "2026-12-22 07:00"}},
       "FBBLOG.50", "fbblog26.51"},
      {"look-alikes of a later date are no candidates",
       {{"fbblog26.50", "2026-12-19 12:00"}, {"FBBLOG26.51", "2026-12-22 07:00"},
        {"fbblog26.511", "2026-12-23 12:00"}, {"fbblog2.51", "2026-12-23 12:00"},
        {"fbblog26.txt", "2026-12-23 12:00"}, {"xfbblog26.51", "2026-12-23 12:00"},
        {"fbblog", "2026-12-23 12:00"}},
       "fbblog26.50", "FBBLOG26.51"},
      {"ties go to the smallest name in byte order",
       {{"fbblog26.50", "2026-12-14 12:00"}, {"MORVEK.50", "2026-12-14 23:00"},
        {"fbblog26.51", "2026-12-22 07:00"}, {"FBBLOG.51", "2026-12-22 01:00"}},
       "MORVEK.50", "FBBLOG.51"},
      {"of every year the newest by date",
       {{"fbblog26.51", "2026-12-22 07:00"}, {"fbblog25.51", "2025-12-22 07:00"},
        {"fbblog27.01", "2027-01-04 07:00"}},
       "fbblog26.51", "fbblog27.01"},
  };
  // In the case of ties MORVEK.50 wins over fbblog26.50 because a capital M sorts before a small
  // f, although it was written eleven hours later on the same day.
  for (const auto& c : cases) {
    temp_dir dir;
    for (const auto& [name, date] : c.files) dir.write(name, "", date);
    fs::create_directory(dir.path() / "fbblog26.52");  // a directory is no log
    // The directory gets a valid log name and the latest date of all, so it would be chosen as the
    // newest file in every case if it were not filtered out.
    dir.touch("fbblog26.52", "2026-12-30 12:00");
    run_options options;
    find_latest_logs(options, list_log_candidates(dir.log_dir()));
    EXPECT_EQ(options.first_log_name, c.first) << c.what;
    EXPECT_EQ(options.second_log_name, c.second) << c.what;
  }
}

// /F nn: MORVEK.nn first, then FBBLOG.nn, then the newest FBBLOGyy.nn; the
// second file is the next week's of the same shape and year.
TEST(LogFiles, ForcedWeekOfEveryShape) {
  time_zone utc("UTC");
  struct {
    const char* what;
    int week;
    std::vector<std::pair<const char*, const char*>> files;  // name, date
    const char* first;
    const char* second;
  } cases[] = {
      {"MORVEK.nn comes first", 51,
       {{"FBBLOG.51", "2026-12-22 07:00"}, {"fbblog26.51", "2026-12-22 07:00"},
        {"morvek.51", "2026-12-01 07:00"}},
       "MORVEK.51", "MORVEK.52"},
      {"then FBBLOG.nn, and its next week", 51,
       {{"fbblog.52", "2026-12-29 07:00"}, {"fbblog.51", "2026-12-22 07:00"},
        {"fbblog26.51", "2026-12-22 07:00"}},
       "fbblog.51", "fbblog.52"},
      {"the exact spelling before other cases", 51,
       {{"FBBLOG.51", "2026-12-22 07:00"}, {"fbblog.51", "2026-12-22 07:00"}},
       "FBBLOG.51", "FBBLOG.52"},
      {"of several years the newest, and the next week of that year", 51,
       {{"fbblog24.51", "2024-12-22 07:00"}, {"fbblog25.51", "2025-12-22 07:00"},
        {"fbblog25.52", "2025-12-29 07:00"}, {"fbblog26.51", "2026-12-22 07:00"},
        {"FBBLOG26.52", "2026-12-29 07:00"}},
       "fbblog26.51", "FBBLOG26.52"},
      {"an equal date goes to the smallest name", 51,
       {{"fbblog26.51", "2026-12-22 07:00"}, {"fbblog27.51", "2026-12-22 07:00"}},
       "fbblog26.51", "fbblog26.52"},
      // fbblog29.01 was last written in the week that began on Sunday 31
      // December 2028, whose Sunday is in fbblog28.01.
      {"week 1 at the turn of the year: the week of the newer file, from its first day", 1,
       {{"fbblog28.01", "2028-12-31 23:59"}, {"fbblog29.01", "2029-01-06 23:59"},
        {"fbblog28.02", "2028-01-15 23:59"}},
       "fbblog28.01", "fbblog29.01"},
      {"no file of that week: the names of the command line", 51,
       {{"fbblog26.50", "2026-12-15 07:00"}, {"fbblog26.511", "2026-12-22 07:00"}},
       "MORVEK.51", "MORVEK.52"},
  };
  for (const auto& c : cases) {
    temp_dir dir;
    for (const auto& [name, date] : c.files) dir.write(name, "", date);
    run_options options;
    options.forced_week = c.week;
    // These are the names a run starts with under /F, padded to two digits: week 1 gives MORVEK.01
    // and MORVEK.02. They remain when no file of the week is found, as in the last case.
    options.first_log_name = strprintf("MORVEK.%02d", c.week);
    options.second_log_name = strprintf("MORVEK.%02d", c.week + 1);
    find_forced_week_logs(options, dir.log_dir(), list_log_candidates(dir.log_dir()));
    EXPECT_EQ(options.first_log_name, c.first) << c.what;
    EXPECT_EQ(options.second_log_name, c.second) << c.what;
  }
}

// FBBLOG.50 has no year in its name, so its lines are matched by month and day alone, while
// fbblog26.51 counts by full date. Both ways must meet in one scan: 2 + 3 = 5.
TEST(LogScan, TheNamingChangesOnAWeekBoundary) {
  // Last week's file has the DOS name and ends with a line of yesterday;
  // this week's has FBB 7's: yesterday comes from both.
  time_zone utc("UTC");
  scan_bench bench;
  bench.dir.write("FBBLOG.50", lines_of("1220", 2) + lines_of("1221", 2), "2026-12-21 23:59");
  bench.dir.write("fbblog26.51", lines_of("1221", 3) + lines_of("1222", 1), "2026-12-22 07:00");
  find_latest_logs(bench.state.options, list_log_candidates(bench.dir.log_dir()));
  EXPECT_EQ(bench.scan(), "");
  EXPECT_EQ(bench.passes(), "FBBLOG.50 fbblog26.51");
  EXPECT_EQ(bench.state.totals.lines_counted, 5);
}

// The file the BBS writes the lines of a local day into: fbblogYY.WW, YY
// the day's own year, WW the C library's "%U" of the Sunday on or before the
// day, 53 written as 01.
std::string bbs_log_name(const std::tm& day) {
  // The day may drop to zero or below; mktime carries it into the month before and recomputes the
  // day of the year, which "%U" needs. Saturday 1 January 2028 becomes 1 - 6 = -5, that is Sunday
  // 26 December 2027, in week 52. The year still comes from the day itself, so the name is
  // fbblog28.52.
  std::tm sunday = day;
  sunday.tm_mday -= day.tm_wday;
  sunday.tm_isdst = -1;
  std::mktime(&sunday);
  char week[8];
  std::strftime(week, sizeof week, "%U", &sunday);
  const int number = std::atoi(week);
  return strprintf("fbblog%02d.%02d", day.tm_year % 100, number == 53 ? 1 : number);
}

// The logs of the days from `first` to the day before `today` (YYYY-MM-DD)
// as the BBS writes them, two lines each (09:00 and 21:30), into the file of
// the day; then, when `today_begun`, a line of `today` at 00:05. Each file's
// date is that of its last line.
void write_bbs_days(temp_dir& dir, const char* first, const char* today,
                    bool today_begun = true) {
  // The dates are set only after all the writing, since each append to a file would move its
  // modification time to the present.
  std::map<std::string, std::string> last_line;
  std::time_t end = local_time((std::string(today) + " 12:00").c_str());
  // The loop has to land exactly on `end`, because the line of today is written when the two are
  // equal. Steps of 86400 seconds do so as long as no clock change lies between, and the callers
  // set UTC.
  for (std::time_t day = local_time((std::string(first) + " 12:00").c_str()); day <= end;
       day += 86400) {
    std::tm t{};
    localtime_r(&day, &t);
    std::string name = bbs_log_name(t);
    std::string mmdd = strprintf("%02d%02d", t.tm_mon + 1, t.tm_mday);
    std::string date = strprintf("%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    // Leaves before the stream is opened, which would create today's file even with nothing to
    // write. An empty newest file would change which two files are chosen by date.
    if (day == end && !today_begun) break;
    // Appends, because a file collects the days of a week, and one like fbblog28.01 takes days
    // from both ends of its year: from 2 January 2028 on and again 31 December 2028.
    std::ofstream out(dir.path() / name, std::ios::binary | std::ios::app);
    if (day < end) {
      out << mmdd << "09000003SI\r\n" << mmdd << "21300003SI\r\n";
      last_line[name] = date + " 21:30";
    } else {
      out << mmdd << "00050003SI\r\n";
      last_line[name] = date + " 00:05";
    }
  }
  for (const auto& [name, when] : last_line) dir.touch(name, when.c_str());
}

// A run of the BBS from 27 December 2026 to `today`, and yesterday as the
// run sets it.
void bbs_until(scan_bench& bench, const char* today, bool today_begun = true) {
  write_bbs_days(bench.dir, "2026-12-27", today, today_begun);
  int year = 0, month = 0, day = 0;
  std::sscanf(today, "%d-%d-%d", &year, &month, &day);
  // add_days carries over months and years, so for today 2028-01-01 yesterday is 20271231. The two
  // strings are cut from that same number, with their leading zeros kept: 20270102 gives "0102"
  // and "27".
  const calendar_date yesterday = add_days(year * 10000 + month * 100 + day, -1);
  bench.state.options.yesterday = yesterday;
  bench.state.options.yesterday_mmdd = strprintf("%04d", static_cast<int>(yesterday % 10000));
  bench.state.options.yesterday_yy = strprintf("%02d", static_cast<int>(yesterday / 10000 % 100));
}

TEST(LogScan, YesterdayAtTheTurnsOfTheYears) {
  // A file of another year than yesterday's is read, but holds none of its
  // lines: fbblog28.01 holds 2 January 2028, fbblog27.52 1 January 2027.
  time_zone utc("UTC");
  struct {
    const char* today;
    bool today_begun;
    const char* passes;
    const char* start;
  } cases[] = {
      {"2027-01-03", true, "fbblog27.52 fbblog27.01", "02/01/27 ore: 09.00"},
      {"2028-01-02", true, "fbblog28.52 fbblog28.01", "01/01/28 ore: 09.00"},
      {"2028-01-02", false, "fbblog27.52 fbblog28.52", "01/01/28 ore: 09.00"},
      {"2028-01-03", true, "fbblog28.52 fbblog28.01", "02/01/28 ore: 09.00"},
      {"2028-12-31", true, "fbblog28.52 fbblog28.01", "30/12/28 ore: 09.00"},
      {"2029-01-01", true, "fbblog28.01 fbblog29.01", "31/12/28 ore: 09.00"},
      {"2029-01-02", true, "fbblog28.01 fbblog29.01", "01/01/29 ore: 09.00"},
      {"2029-01-03", true, "fbblog28.01 fbblog29.01", "02/01/29 ore: 09.00"},
      {"2029-01-08", true, "fbblog28.01 fbblog29.01", "07/01/29 ore: 09.00"},
      {"2030-01-01", true, "fbblog29.52 fbblog30.52", "31/12/29 ore: 09.00"},
      {"2030-01-02", true, "fbblog29.52 fbblog30.52", "01/01/30 ore: 09.00"},
  };
  for (const auto& c : cases) {
    scan_bench bench;
    bbs_until(bench, c.today, c.today_begun);
    choose_log_files(bench.state.options, bench.dir.log_dir(),
                     list_log_candidates(bench.dir.log_dir()));
    EXPECT_EQ(bench.scan(), "") << c.today;
    EXPECT_EQ(bench.passes(), c.passes) << c.today;
    // Two lines is exactly what one day holds, so a day of another year that slipped in would show
    // as 4. For today 2029-01-03, fbblog28.01 is opened and named on the screen, but its year lies
    // before that of 2 January 2029 and its lines are passed over; both lines come from
    // fbblog29.01.
    EXPECT_EQ(bench.state.totals.lines_counted, 2) << c.today;
    EXPECT_EQ(bench.state.scan.scan_start, c.start) << c.today;
  }
}

// /T reports the Sunday-to-Saturday week before the one of today, from
// every file that holds a part of it and from nothing else; /F nn the week
// that the newest file of week nn was last written in. Without /T, /F nn
// looks for yesterday in the files of that week and of the day after it.
TEST(LogScan, TheWeekAtTheTurnsOfTheYears) {
  time_zone utc("UTC");
  struct {
    const char* today;
    std::vector<std::string> args;  // weekly mode, /F nn
    bool today_begun;
    const char* passes;
    int64_t lines;
    const char* start;
    const char* end;
  } cases[] = {
      {"2027-01-03", {"/T"}, true, "fbblog26.52 fbblog27.52", 14, "27/12/26 ore: 09.00",
       "02/01/27 ore: 21.30"},
      {"2027-01-04", {"/T"}, true, "fbblog26.52 fbblog27.52", 14, "27/12/26 ore: 09.00",
       "02/01/27 ore: 21.30"},
      {"2028-01-01", {"/T"}, true, "fbblog27.51", 14, "19/12/27 ore: 09.00",
       "25/12/27 ore: 21.30"},
      {"2028-01-03", {"/T"}, true, "fbblog27.52 fbblog28.52", 14, "26/12/27 ore: 09.00",
       "01/01/28 ore: 21.30"},
      {"2028-06-14", {"/T"}, true, "fbblog28.23", 14, "04/06/28 ore: 09.00",
       "10/06/28 ore: 21.30"},
      {"2029-01-01", {"/T"}, true, "fbblog28.52", 14, "24/12/28 ore: 09.00",
       "30/12/28 ore: 21.30"},
      {"2029-01-01", {"/T"}, false, "fbblog28.52", 14, "24/12/28 ore: 09.00",
       "30/12/28 ore: 21.30"},
      {"2029-01-07", {"/T"}, true, "fbblog28.01 fbblog29.01", 14, "31/12/28 ore: 09.00",
       "06/01/29 ore: 21.30"},
      {"2029-01-08", {"/T"}, true, "fbblog28.01 fbblog29.01", 14, "31/12/28 ore: 09.00",
       "06/01/29 ore: 21.30"},
      {"2029-01-14", {"/T"}, true, "fbblog29.01", 14, "07/01/29 ore: 09.00",
       "13/01/29 ore: 21.30"},
      {"2029-12-31", {"/T"}, true, "fbblog29.51", 14, "23/12/29 ore: 09.00",
       "29/12/29 ore: 21.30"},
      {"2030-01-06", {"/T"}, true, "fbblog29.52 fbblog30.52", 14, "30/12/29 ore: 09.00",
       "05/01/30 ore: 21.30"},
      {"2030-01-07", {"/T"}, true, "fbblog29.52 fbblog30.52", 14, "30/12/29 ore: 09.00",
       "05/01/30 ore: 21.30"},
      {"2028-01-05", {"/T", "52"}, true, "fbblog27.52 fbblog28.52", 14, "26/12/27 ore: 09.00",
       "01/01/28 ore: 21.30"},
      {"2029-01-20", {"/T", "1"}, true, "fbblog29.01", 14, "07/01/29 ore: 09.00",
       "13/01/29 ore: 21.30"},
      // The week of fbblog29.01's last line, still in progress.
      {"2029-01-04", {"/T", "1"}, true, "fbblog28.01 fbblog29.01", 9, "31/12/28 ore: 09.00",
       "04/01/29 ore: 00.05"},
      {"2029-01-01", {"/T", "1"}, false, "fbblog28.01", 2, "31/12/28 ore: 09.00",
       "31/12/28 ore: 21.30"},
      {"2030-01-08", {"/T", "52"}, true, "fbblog29.52 fbblog30.52", 14, "30/12/29 ore: 09.00",
       "05/01/30 ore: 21.30"},
      // Daily: yesterday in the files of the week or of the day after it.
      {"2028-01-02", {"52"}, true, "fbblog27.52 fbblog28.52", 2, "01/01/28 ore: 09.00",
       "01/01/28 ore: 21.30"},
      // Its last line is of yesterday: the scan goes on into the next file.
      {"2028-01-01", {"52"}, true, "fbblog27.52 fbblog28.52", 2, "31/12/27 ore: 09.00",
       "31/12/27 ore: 21.30"},
      {"2029-01-01", {"52"}, true, "fbblog28.52 fbblog28.01", 2, "31/12/28 ore: 09.00",
       "31/12/28 ore: 21.30"},
  };
  for (const auto& c : cases) {
    scan_bench bench;
    bbs_until(bench, c.today, c.today_begun);
    run_options& options = bench.state.options;
    // A forced week of 1 or more sends choose_log_files down the /F path; with /T alone it chooses
    // by date first and then looks for last week's files.
    for (const std::string& arg : c.args) {
      if (arg == "/T")
        options.weekly_mode = true;
      else
        options.forced_week = std::atoi(arg.c_str());
    }
    options.first_log_name = strprintf("MORVEK.%02d", options.forced_week);
    options.second_log_name = strprintf("MORVEK.%02d", options.forced_week + 1);
    choose_log_files(options, bench.dir.log_dir(), list_log_candidates(bench.dir.log_dir()));
    std::string what = std::string(c.today) + (options.weekly_mode ? " /T" : "") +
                       (options.forced_week > 0 ? " /F " + c.args.back() : "");
    EXPECT_EQ(bench.scan(), "") << what << ": " << bench.detail;
    EXPECT_EQ(bench.passes(), c.passes) << what;
    // A full week is 7 days of 2 lines, 14 in all. For today 2027-01-03 the week is 27 December to
    // 2 January: 10 lines from fbblog26.52 and 4 from fbblog27.52. The 9 of 2029-01-04 are four
    // days of 2 lines and the single line of that morning.
    EXPECT_EQ(bench.state.totals.lines_counted, c.lines) << what;
    EXPECT_EQ(bench.state.scan.scan_start, c.start) << what;
    EXPECT_EQ(bench.state.scan.scan_end, c.end) << what;
  }
}

// Where the rule and the files' dates disagree. Weekly mode: the week before
// the one of today from its files; when none of them is there, the week the
// previous file by date was last written in, or by its number when its date
// is not one of its days; files of the other names are read as they are.
TEST(LogFiles, TheWeekWhenItsFilesAreNotThere) {
  struct {
    const char* what;
    calendar_date yesterday;
    std::vector<log_candidate> files;
    std::vector<std::string> week_files;
    day_range week;
    const char* first;
    const char* second;
  } cases[] = {
      {"last week's file, whatever its date", 20261221,
       {{"fbblog26.50", 20270105}, {"fbblog26.51", 20270105}}, {"fbblog26.50"},
       {20261213, 20261219}, "fbblog26.50", "fbblog26.50"},
      {"none of last week: the week of the previous file", 20261221,
       {{"fbblog26.48", 20261201}, {"fbblog26.49", 20261209}, {"fbblog26.51", 20261222}},
       {"fbblog26.49"}, {20261206, 20261212}, "fbblog26.49", "fbblog26.49"},
      {"its date none of its days: the week of its number", 20270309,
       {{"fbblog26.47", 20270305}, {"fbblog27.10", 20270310}}, {"fbblog26.47"},
       {20261122, 20261128}, "fbblog26.47", "fbblog26.47"},
      {"a part of the week is enough", 20290107, {{"fbblog29.01", 20290108}},
       {"fbblog29.01"}, {20281231, 20290106}, "fbblog29.01", "fbblog29.01"},
      {"the previous file's week from both its files", 20290122,
       {{"fbblog28.01", 20281231}, {"fbblog29.01", 20290103}, {"fbblog29.04", 20290123}},
       {"fbblog28.01", "fbblog29.01"}, {20281231, 20290106}, "fbblog28.01", "fbblog29.01"},
      {"other names: the previous file by date", 20261221,
       {{"MORVEK.50", 20261214}, {"MORVEK.51", 20261222}}, {}, {}, "MORVEK.50", "MORVEK.51"},
      {"a number the BBS never writes: the same", 20261221,
       {{"fbblog26.00", 20261214}, {"fbblog26.51", 20261222}}, {}, {}, "fbblog26.00",
       "fbblog26.51"},
      {"no file at all", 20261221, {}, {}, {}, " ", " "},
  };
  for (const auto& c : cases) {
    run_options options;
    options.weekly_mode = true;
    options.yesterday = c.yesterday;
    // The directory need not exist: without /F the choice is made from the candidates alone. For
    // yesterday 20261221 the week wanted is 13 to 19 December, file fbblog26.50. When that is not
    // there, the previous file by date, fbblog26.49 of 9 December, gives its own week, 6 to 12
    // December.
    choose_log_files(options, "/nonexistent/", c.files);
    EXPECT_EQ(options.week_log_names, c.week_files) << c.what;
    if (!c.week_files.empty()) {
      EXPECT_EQ(options.week_first, c.week.first) << c.what;
      EXPECT_EQ(options.week_last, c.week.last) << c.what;
    }
    // When a week is chosen, the two names follow its files: both the same for a single file, the
    // first and the last for two. In the other cases they stay as the choice by date left them.
    EXPECT_EQ(options.first_log_name, c.first) << c.what;
    EXPECT_EQ(options.second_log_name, c.second) << c.what;
  }
}

// Daily mode: the files by date, unless both have the BBS's year names and
// neither is yesterday's: then yesterday's is read second.
TEST(LogFiles, YesterdaysFileWhenTheDatesSayOtherwise) {
  struct {
    const char* what;
    std::vector<log_candidate> files;
    const char* first;
    const char* second;
  } cases[] = {
      {"by date", {{"fbblog26.50", 20261219}, {"fbblog26.51", 20261222}}, "fbblog26.50",
       "fbblog26.51"},
      {"all of one date", {{"fbblog26.49", 20270105}, {"fbblog26.50", 20270105},
                           {"fbblog26.51", 20270105}},
       "fbblog26.49", "fbblog26.51"},
      {"yesterday's file older than two others",
       {{"fbblog26.51", 20261221}, {"fbblog27.02", 20270110}, {"fbblog27.03", 20270117}},
       "fbblog27.02", "fbblog26.51"},
      {"yesterday's file not there", {{"fbblog26.49", 20261209}, {"fbblog26.50", 20261219}},
       "fbblog26.49", "fbblog26.50"},
      {"another name chosen: as chosen",
       {{"MORVEK.51", 20270105}, {"fbblog26.49", 20270105}, {"fbblog26.51", 20261221}},
       "fbblog26.51", "MORVEK.51"},
  };
  for (const auto& c : cases) {
    run_options options;
    options.yesterday = 20261221;
    // For yesterday 20261221 the file is fbblog26.51. Where fbblog27.02 and fbblog27.03 are the
    // newest by date, neither can hold that day, so fbblog26.51 replaces the second. With
    // MORVEK.51 chosen nothing is replaced, since a name without a year may well hold yesterday's
    // lines.
    choose_log_files(options, "/nonexistent/", c.files);
    // The list has to stay empty, as scan_logs takes any name in it as a sign to read a whole week
    // and not the two daily passes.
    EXPECT_TRUE(options.week_log_names.empty()) << c.what;
    EXPECT_EQ(options.first_log_name, c.first) << c.what;
    EXPECT_EQ(options.second_log_name, c.second) << c.what;
  }
}

// The files of a week are read each once, and the week needs two lines.
TEST(LogScan, AWeekFromItsFiles) {
  time_zone utc("UTC");
  // Sets the week and its files directly, without choose_log_files, so that the lists can name
  // files the choice would not produce, such as one that does not exist.
  auto week_bench = [](scan_bench& bench, std::vector<std::string> names) {
    bench.state.options.weekly_mode = true;
    bench.state.options.week_first = 20281231;
    bench.state.options.week_last = 20290106;
    bench.state.options.week_log_names = std::move(names);
  };
  scan_bench linked;
  linked.dir.write("fbblog28.01", lines_of("1231", 2));
  fs::create_symlink("fbblog28.01", linked.dir.path() / "fbblog29.01");
  week_bench(linked, {"fbblog28.01", "fbblog29.01"});
  EXPECT_EQ(linked.scan(), "");
  // The passes, and not the count, prove that the link was skipped: read as fbblog29.01 its lines
  // would be of 31 December 2029, outside the week, and the total would be 2 either way.
  EXPECT_EQ(linked.passes(), "fbblog28.01");
  EXPECT_EQ(linked.state.totals.lines_counted, 2);

  scan_bench few;
  // Only the line of 31 December falls in the week. The year in the name makes "0102" 2 January
  // 2028, almost a year too early, and "0107" in the second file 7 January 2029, one day after the
  // week's end.
  few.dir.write("fbblog28.01", lines_of("0102", 3) + lines_of("1231", 1));
  few.dir.write("fbblog29.01", lines_of("0107", 3));
  week_bench(few, {"fbblog28.01", "fbblog29.01"});
  EXPECT_EQ(few.scan(), no_date);
  EXPECT_EQ(few.passes(), "fbblog28.01 fbblog29.01");
  EXPECT_EQ(few.detail_seen(),
            "1 line of the week 31/12/28 to 06/01/29 in @DIR@fbblog28.01 and @DIR@fbblog29.01, "
            "at least 2 are needed");

  // The 2 lines of the first file would be enough, but a listed file that cannot be opened still
  // fails the scan, so that no report covers just a part of the week's files.
  scan_bench gone;
  gone.dir.write("fbblog28.01", lines_of("1231", 2));
  week_bench(gone, {"fbblog28.01", "fbblog29.01"});
  EXPECT_EQ(gone.scan(), no_file);
  EXPECT_EQ(gone.detail_seen(), "no log file fbblog29.01 in @DIR@, in any letter case");
}

}  // namespace
}  // namespace morvek
