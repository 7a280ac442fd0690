#include "history/week_history.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "command_line.h"
#include "console/test_console.h"
#include "scan/log_files.h"
#include "scan/log_names.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// A log folder of the test, its files dated in UTC.
class log_folder {
 public:
  log_folder() : dir_("week_history") {}

  std::string log_dir() const { return dir_.path().string() + "/"; }
  std::string path(const std::string& name) const { return dir_.path(name); }

  // `lines` one after the other, CR LF ended, dated `mtime` ("YYYY-MM-DD").
  void write(const std::string& name, const std::vector<std::string>& lines,
             const char* mtime) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    write_file(path(name), bytes);
    touch(name, mtime);
  }
  void touch(const std::string& name, const char* mtime) {
    std::tm t{};
    std::sscanf(mtime, "%d-%d-%d", &t.tm_year, &t.tm_mon, &t.tm_mday);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_hour = 23;
    const std::time_t when = timegm(&t);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
  }

 private:
  scratch_directory dir_;
};

settings three_ports(const std::string& log_dir) {
  settings config;
  config.bbs_callsign = "QA1BBS";
  config.log_dir = log_dir;
  config.port_names[1] = "VHF";
  config.port_names[2] = "UHF";
  config.port_names[3] = "Link";
  config.excluded_calls[0] = "QA1SYS";
  return config;
}

week_history history_of(const log_folder& folder, calendar_date today) {
  time_zone utc("UTC");
  fixed_clock clock(0);
  return read_week_history(three_ports(folder.log_dir()), today, clock);
}

// "mmddhhmmsscc" and the rest: a line as the BBS writes it.
std::string line(const char* mmdd, const char* hhmm, int channel, const std::string& rest) {
  char head[16];
  std::snprintf(head, sizeof head, "%s%s00%02d", mmdd, hhmm, channel);
  return head + rest;
}

// A station's visit: connection, one line, disconnection.
std::vector<std::string> visit(const char* mmdd, const char* hhmm, int channel, char port,
                               const std::string& call, const std::string& what) {
  return {line(mmdd, hhmm, channel, std::string("C") + port + " " + call),
          line(mmdd, hhmm, channel, what), line(mmdd, hhmm, channel, std::string("X") + port)};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> lines;
  for (const auto& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

const history_week* week_of_sunday(const week_history& history, const char* sunday) {
  for (const history_week& week : history.weeks)
    if (week.row.week == sunday) return &week;
  return nullptr;
}

int64_t connections(const history_row& row) {
  int64_t sum = 0;
  for (int64_t count : row.connections) sum += count;
  return sum;
}

TEST(WeekHistory, WeeksAtTheTurnsOfTheYearsWhicheverFilesHoldThem) {
  // The BBS's files around the week 53 of 2028 (Sunday 31 December 2028):
  // fbblog28.52 holds Saturday 1 January 2028 (the week of 26 December
  // 2027) and 24-30 December 2028; fbblog28.01 holds 2-8 January 2028 and
  // the Sunday 31 December 2028; fbblog29.01 the rest of that week, 1-6
  // January 2029, then 7-8 January 2029. A line dated 15 March in
  // fbblog28.52 is of no day that file holds and counts nowhere.
  log_folder folder;
  folder.write("fbblog28.52",
               joined({visit("0101", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1224", "1000", 1, 'A', "QA1AAA", "MS 2P QB2BBB @ [100] S:x"),
                       visit("1225", "1000", 2, 'B', "QB2BBB", "MR 2"),
                       visit("0315", "1000", 3, 'C', "QZ9ZZZ", "MK 5")}),
               "2028-12-30");
  folder.write("fbblog28.01",
               joined({visit("0102", "0900", 1, 'A', "QA1AAA", "YD FILE.ZIP"),
                       visit("1231", "2300", 2, 'B', "QC3CCC", "MR 3")}),
               "2028-12-31");
  folder.write("fbblog29.01",
               joined({visit("0101", "0100", 1, 'A', "qa1aaa", "MK 3"),
                       visit("0106", "2200", 2, 'B', "QC3CCC", "MW 7B F:X T:ALL@WW [10] S:y"),
                       visit("0107", "0800", 3, 'C', "QD4DDD", "YU UP.TXT")}),
               "2029-01-08");

  const week_history history = history_of(folder, 20290109);
  ASSERT_EQ(history.weeks.size(), 55u);  // 26 December 2027 to 7 January 2029
  EXPECT_EQ(history.weeks.front().row.week, "2029-01-07");
  EXPECT_EQ(history.weeks.back().row.week, "2027-12-26");
  EXPECT_EQ(history.files_read, 3);
  EXPECT_TRUE(history.unreadable.empty());

  struct expected_week {
    const char* sunday;
    int number;
    const char* saturday;
    std::vector<std::string> files;
    int64_t lines, a, b, c, stations, new_stations, written, read, killed, in, downloads,
        uploads;
    bool in_progress;
  };
  const expected_week weeks[] = {
      {"2029-01-07", 1, "2029-01-13", {"fbblog29.01"}, 3, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 1, true},
      // Week 53: its Sunday from fbblog28.01, its other days from
      // fbblog29.01; qa1aaa is QA1AAA, seen in January 2028.
      {"2028-12-31", 53, "2029-01-06", {"fbblog28.01", "fbblog29.01"}, 9, 1, 2, 0, 2, 1, 0, 1, 1,
       1, 0, 0, false},
      {"2028-12-24", 52, "2028-12-30", {"fbblog28.52"}, 6, 1, 1, 0, 2, 1, 1, 1, 0, 0, 0, 0, false},
      {"2028-01-02", 1, "2028-01-08", {"fbblog28.01"}, 3, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, false},
      {"2027-12-26", 52, "2028-01-01", {"fbblog28.52"}, 3, 1, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0, false},
  };
  for (const expected_week& want : weeks) {
    SCOPED_TRACE(want.sunday);
    const history_week* week = week_of_sunday(history, want.sunday);
    ASSERT_NE(week, nullptr);
    const history_row& row = week->row;
    EXPECT_EQ(row.number, want.number);
    EXPECT_EQ(row.last_day, want.saturday);
    EXPECT_EQ(row.files, want.files);
    EXPECT_EQ(row.lines, want.lines);
    EXPECT_EQ(row.connections[1], want.a);
    EXPECT_EQ(row.connections[2], want.b);
    EXPECT_EQ(row.connections[3], want.c);
    EXPECT_EQ(row.stations, want.stations);
    EXPECT_EQ(row.new_stations, want.new_stations);
    EXPECT_EQ(row.messages_written, want.written);
    EXPECT_EQ(row.messages_read, want.read);
    EXPECT_EQ(row.messages_killed, want.killed);
    EXPECT_EQ(row.forwarded_in, want.in);
    EXPECT_EQ(row.downloads, want.downloads);
    EXPECT_EQ(row.uploads, want.uploads);
    EXPECT_EQ(row.in_progress, want.in_progress);
  }
  // Every day in one week: the weeks between hold nothing, the March line
  // nowhere.
  int64_t lines = 0;
  for (const history_week& week : history.weeks) lines += week.row.lines;
  EXPECT_EQ(lines, 24);
  EXPECT_EQ(history.lines, 24);
  EXPECT_EQ(history.stations, 4);  // QA1AAA, QB2BBB, QC3CCC, QD4DDD
  const history_week* empty = week_of_sunday(history, "2028-06-04");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->row.lines, 0);
  EXPECT_TRUE(empty->row.files.empty());
  EXPECT_EQ(empty->days.first, 20280604);
  EXPECT_EQ(empty->days.last, 20280610);
}

// The row of a week as a weekly run counts it: the week chosen by its files
// and read from them, as /T reads last week.
history_row row_of_a_weekly_run(const log_folder& folder, const day_range& week) {
  time_zone utc("UTC");
  run_state state;
  state.config = three_ports(folder.log_dir());
  state.options.weekly_mode = true;
  state.options.hide_progress = true;
  EXPECT_TRUE(choose_week(state.options, week, list_log_candidates(folder.log_dir())));
  test_console screen;
  fixed_clock clock(0);
  table_events events(state);
  log_line_handler handler(state, screen, clock, events);
  scan_logs(state, screen, handler);
  return week_history_row(state);
}

TEST(WeekHistory, EachRowIsWhatAWeeklyRunOfThatWeekCounts) {
  // The weeks of the turn of the year above, each read by the run's own
  // choice of the files of a week: the same numbers, whichever files hold
  // the week, however the history read them.
  log_folder folder;
  folder.write("fbblog28.52",
               joined({visit("0101", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1224", "1000", 1, 'A', "QA1AAA", "MS 2P QB2BBB @ [100] S:x"),
                       visit("1230", "2359", 2, 'B', "QB2BBB", "M< 2B F:X T:ALL@ [10] S:y")}),
               "2028-12-30");
  folder.write("fbblog28.01",
               joined({visit("0102", "0900", 1, 'A', "QA1AAA", "YD FILE.ZIP"),
                       visit("0108", "2359", 3, 'C', "QA1SYS", "MR 1"),
                       {line("1231", "2358", 2, "CB QC3CCC"), line("1231", "2359", 2, "MR 3")}}),
               "2028-12-31");
  folder.write("fbblog29.01",
               joined({{line("0101", "0001", 2, "MK 3"), line("0101", "0002", 2, "XB")},
                       visit("0106", "2200", 4, 'B', "QC3CCC", "MW 7B F:X T:ALL@WW [10] S:y"),
                       visit("0107", "0800", 3, 'C', "QD4DDD", "YU UP.TXT"),
                       visit("0108", "0800", 3, 'C', "QD4DDD", "DGET README.TXT")}),
               "2029-01-08");
  const week_history history = history_of(folder, 20290109);
  for (const history_week& week : history.weeks) {
    if (week.row.lines < 2) continue;
    SCOPED_TRACE(week.row.week);
    const history_row run = row_of_a_weekly_run(folder, week.days);
    EXPECT_EQ(week.row.lines, run.lines);
    EXPECT_EQ(week.row.connections, run.connections);
    EXPECT_EQ(week.row.stations, run.stations);
    EXPECT_EQ(week.row.messages_written, run.messages_written);
    EXPECT_EQ(week.row.messages_read, run.messages_read);
    EXPECT_EQ(week.row.messages_killed, run.messages_killed);
    EXPECT_EQ(week.row.forwarded_in, run.forwarded_in);
    EXPECT_EQ(week.row.forwarded_out, run.forwarded_out);
    EXPECT_EQ(week.row.downloads, run.downloads);
    EXPECT_EQ(week.row.uploads, run.uploads);
  }
  int64_t weeks_with_lines = 0;
  for (const history_week& week : history.weeks) weeks_with_lines += week.row.lines > 0;
  EXPECT_EQ(weeks_with_lines, 5);
}

TEST(WeekHistory, AWeekMissingFromTheFolder) {
  // Weeks 49 and 51 of 2026, and no file of week 50: three rows, the middle
  // one without lines, files or stations; QB2BBB is new in week 51 though
  // week 50 is missing, QA1AAA is not.
  log_folder folder;
  folder.write("fbblog26.49", visit("1206", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-12");
  folder.write("fbblog26.51",
               joined({visit("1220", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1221", "1000", 2, 'B', "QB2BBB", "MR 2")}),
               "2026-12-22");
  const week_history history = history_of(folder, 20261223);
  ASSERT_EQ(history.weeks.size(), 3u);
  const history_row& newest = history.weeks[0].row;
  const history_row& missing = history.weeks[1].row;
  const history_row& oldest = history.weeks[2].row;
  EXPECT_EQ(newest.week, "2026-12-20");
  EXPECT_TRUE(newest.in_progress);
  EXPECT_EQ(newest.stations, 2);
  EXPECT_EQ(newest.new_stations, 1);
  EXPECT_EQ(missing.week, "2026-12-13");
  EXPECT_EQ(missing.number, 50);
  EXPECT_EQ(missing.lines, 0);
  EXPECT_EQ(connections(missing), 0);
  EXPECT_EQ(missing.stations, 0);
  EXPECT_TRUE(missing.files.empty());
  EXPECT_TRUE(missing.unreadable.empty());
  EXPECT_FALSE(missing.in_progress);
  EXPECT_EQ(oldest.week, "2026-12-06");
  EXPECT_EQ(oldest.stations, 1);
  EXPECT_EQ(oldest.new_stations, 1);  // the oldest week has no earlier one
}

TEST(WeekHistory, NewStationsAreThoseOfNoEarlierWeek) {
  // A station counts once a week whatever its ports and its letter case,
  // the excluded QA1SYS and the keyboard not at all; a station is new in
  // the first week it is seen, not again after a week away.
  log_folder folder;
  folder.write("fbblog26.48",
               joined({visit("1129", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1129", "1100", 2, 'B', "QA1AAA", "MR 1"),
                       visit("1130", "1000", 3, 'C', "QA1SYS", "MR 1"),
                       visit("1130", "1100", 0, '@', "QA1SYS", "MR 1")}),
               "2026-12-05");
  folder.write("fbblog26.49",
               joined({visit("1206", "1000", 1, 'A', "QB2BBB", "MR 1"),
                       visit("1207", "1000", 1, 'A', "qa1aaa", "MR 1")}),
               "2026-12-12");
  folder.write("fbblog26.50", visit("1213", "1000", 1, 'A', "QC3CCC", "MR 1"), "2026-12-19");
  folder.write("fbblog26.51",
               joined({visit("1220", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1220", "1100", 3, 'C', "QB2BBB", "MR 1"),
                       visit("1221", "1000", 2, 'B', "QD4DDD", "MR 1"),
                       visit("1221", "1100", 2, 'B', "QE5EEE", "MR 1")}),
               "2026-12-22");
  const week_history history = history_of(folder, 20261223);
  ASSERT_EQ(history.weeks.size(), 4u);
  const struct {
    int64_t stations, new_stations;
  } weeks[] = {{4, 2}, {1, 1}, {2, 1}, {1, 1}};  // newest first
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(history.weeks[i].row.week);
    EXPECT_EQ(history.weeks[i].row.stations, weeks[i].stations);
    EXPECT_EQ(history.weeks[i].row.new_stations, weeks[i].new_stations);
  }
  EXPECT_EQ(history.stations, 5);
  EXPECT_EQ(history.weeks[3].row.connections[0], 1);  // the keyboard
  EXPECT_EQ(history.weeks[3].row.connections[3], 1);  // QA1SYS's connection counts
}

TEST(WeekHistory, TheNamesWithoutAYearAreDatedByTheirFiles) {
  // FBBLOG.52, last changed on 2 January 2027, holds 27 December 2026 to
  // 2 January 2027: its December lines are of 2026, its January lines of
  // 2027, one week. MORVEK.51 ends on the Saturday 26 December, and
  // FBBLOG.51 holds the same day's evening (the BBS changed its log during
  // the day): both count. MORVEK.50 is a copy of fbblog26.50, whose days
  // count once, and its 12 December of the week before counts from it.
  log_folder folder;
  folder.write("FBBLOG.52",
               joined({visit("1227", "1000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("0102", "1000", 2, 'B', "QB2BBB", "MR 2")}),
               "2027-01-02");
  folder.write("MORVEK.51", visit("1226", "1000", 1, 'A', "QA1AAA", "MK 1"), "2026-12-26");
  folder.write("FBBLOG.51", visit("1226", "2200", 3, 'C', "QC3CCC", "MK 2"), "2026-12-27");
  const std::vector<std::string> week_50 = visit("1213", "1000", 1, 'A', "QD4DDD", "MS 1");
  folder.write("fbblog26.50", week_50, "2026-12-19");
  folder.write("MORVEK.50", joined({visit("1212", "1000", 2, 'B', "QD4DDD", "MR 9"), week_50}),
               "2026-12-19");
  const week_history history = history_of(folder, 20270104);
  ASSERT_EQ(history.weeks.size(), 4u);
  const history_row& new_year = history.weeks[0].row;
  EXPECT_EQ(new_year.week, "2026-12-27");
  EXPECT_EQ(new_year.lines, 6);
  EXPECT_EQ(new_year.stations, 2);
  EXPECT_EQ(new_year.files, std::vector<std::string>{"FBBLOG.52"});
  const history_row& split_day = history.weeks[1].row;
  EXPECT_EQ(split_day.week, "2026-12-20");
  EXPECT_EQ(split_day.messages_killed, 2);
  EXPECT_EQ(split_day.files, (std::vector<std::string>{"MORVEK.51", "FBBLOG.51"}));
  const history_row& copied = history.weeks[2].row;
  EXPECT_EQ(copied.week, "2026-12-13");
  EXPECT_EQ(copied.messages_written, 1);
  EXPECT_EQ(copied.lines, 3);
  EXPECT_EQ(copied.files, std::vector<std::string>{"fbblog26.50"});
  const history_row& before = history.weeks[3].row;
  EXPECT_EQ(before.week, "2026-12-06");
  EXPECT_EQ(before.messages_read, 1);
  EXPECT_EQ(before.files, std::vector<std::string>{"MORVEK.50"});

  // Without a date of today the files' dates alone end the history.
  const week_history undated = history_of(folder, 0);
  ASSERT_EQ(undated.weeks.size(), 4u);
  EXPECT_EQ(undated.weeks[0].row.week, "2026-12-27");
  EXPECT_FALSE(undated.weeks[0].row.in_progress);
  EXPECT_EQ(undated.lines, history.lines);
}

TEST(WeekHistory, ALogThatCannotBeReadIsNamedAndTheOtherWeeksCount) {
  // fbblog26.50 is a link to a file whose reading fails at once
  // (/proc/self/mem at offset 0); fbblog26.49, when the tests do not run
  // as root, may not be opened. Their weeks are rows that name them.
  log_folder folder;
  folder.write("fbblog26.48", visit("1129", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-05");
  folder.write("fbblog26.49", visit("1206", "1000", 1, 'A', "QB2BBB", "MR 1"), "2026-12-12");
  ASSERT_EQ(::symlink("/proc/self/mem", folder.path("fbblog26.50").c_str()), 0);
  folder.write("fbblog26.51", visit("1220", "1000", 1, 'A', "QC3CCC", "MR 1"), "2026-12-22");
  const bool root = ::geteuid() == 0;
  if (!root) {
    ASSERT_EQ(::chmod(folder.path("fbblog26.49").c_str(), 0), 0);
  }

  const week_history history = history_of(folder, 20261223);
  ASSERT_EQ(history.weeks.size(), 4u);
  ASSERT_EQ(history.unreadable.size(), root ? 1u : 2u);
  const unreadable_log& mem = history.unreadable.back();
  EXPECT_EQ(mem.name, "fbblog26.50");
  EXPECT_EQ(mem.path, folder.path("fbblog26.50"));
  EXPECT_TRUE(mem.opened);
  EXPECT_FALSE(mem.reason.empty());
  const history_row& week_50 = history.weeks[1].row;
  EXPECT_EQ(week_50.week, "2026-12-13");
  EXPECT_EQ(week_50.unreadable, std::vector<std::string>{"fbblog26.50"});
  EXPECT_EQ(week_50.lines, 0);
  const history_row& week_49 = history.weeks[2].row;
  if (!root) {
    EXPECT_EQ(history.unreadable.front().name, "fbblog26.49");
    EXPECT_FALSE(history.unreadable.front().opened);
    EXPECT_EQ(week_49.unreadable, std::vector<std::string>{"fbblog26.49"});
    EXPECT_EQ(week_49.lines, 0);
  } else {
    EXPECT_EQ(week_49.lines, 3);
  }
  EXPECT_EQ(history.weeks[0].row.stations, 1);
  EXPECT_EQ(history.weeks[3].row.stations, 1);
  EXPECT_EQ(history.weeks[0].row.new_stations, 1);
}

TEST(WeekHistory, TheLast104WeeksOfTheNewestLog) {
  // Week 51 of 2026 and the weeks of two and of three years before: the
  // history reaches back 103 weeks from the newest, to 27 December 2024,
  // so week 51 of 2023 is left out, and never read. A file dated after
  // today does not move the end: its lines of days to come count nowhere.
  log_folder folder;
  folder.write("fbblog26.51", visit("1220", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-22");
  folder.write("fbblog24.52", visit("1229", "1000", 1, 'A', "QB2BBB", "MR 1"), "2024-12-31");
  folder.write("fbblog24.51", visit("1222", "1000", 1, 'A', "QB2BBB", "MR 1"), "2024-12-28");
  folder.write("fbblog23.51", visit("1217", "1000", 1, 'A', "QC3CCC", "MR 1"), "2023-12-23");
  folder.write("fbblog27.05", visit("0131", "1000", 1, 'A', "QD4DDD", "MR 1"), "2027-02-01");
  const week_history history = history_of(folder, 20261223);
  ASSERT_EQ(history.weeks.size(), 104u);
  EXPECT_EQ(history.weeks.front().row.week, "2026-12-20");
  EXPECT_EQ(history.weeks.back().row.week, "2024-12-29");
  EXPECT_EQ(history.weeks.back().row.new_stations, 1);
  EXPECT_EQ(history.files_read, 2);  // fbblog26.51 and fbblog24.52
  EXPECT_EQ(history.stations, 2);
}

TEST(WeekHistory, AFolderWithoutLogs) {
  log_folder folder;
  folder.write("notes.txt", {"1220100000 1CA QA1AAA"}, "2026-12-22");
  EXPECT_TRUE(history_of(folder, 20261223).weeks.empty());
  settings config = three_ports("/nonexistent/log/dir/");
  fixed_clock clock(0);
  EXPECT_TRUE(read_week_history(config, 20261223, clock).weeks.empty());
}

TEST(WeekHistory, TwoNamesOfOneFileCountOnce) {
  // A link to the week's log under the DOS name, and the same week's log
  // under another letter case: the file as the BBS names it counts, once.
  log_folder folder;
  folder.write("fbblog26.51", visit("1220", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-22");
  folder.write("FBBLOG26.51", visit("1221", "1000", 1, 'A', "QB2BBB", "MR 1"), "2026-12-22");
  ASSERT_EQ(::symlink("fbblog26.51", folder.path("FBBLOG.51").c_str()), 0);
  const week_history history = history_of(folder, 20261223);
  ASSERT_EQ(history.weeks.size(), 1u);
  EXPECT_EQ(history.weeks[0].row.lines, 3);
  EXPECT_EQ(history.weeks[0].row.files, std::vector<std::string>{"fbblog26.51"});
  EXPECT_EQ(history.files_read, 1);
}


// The history as text, every member of it, to tell two histories apart.
std::string described(const week_history& history) {
  std::string text;
  auto names = [](const std::vector<std::string>& list) {
    std::string joined;
    for (const std::string& name : list) joined += name + ",";
    return joined;
  };
  for (const history_week& week : history.weeks) {
    const history_row& r = week.row;
    text += std::to_string(week.days.first) + "-" + std::to_string(week.days.last) + " " + r.week +
            " " + std::to_string(r.number) + " " + r.last_day + " " +
            (r.in_progress ? "now " : "") + std::to_string(r.lines) + " [" + names(r.files) +
            "] [" + names(r.unreadable) + "] ports";
    for (int64_t count : r.connections) text += " " + std::to_string(count);
    for (int64_t value : {r.stations, r.new_stations, r.messages_written, r.messages_read,
                          r.messages_killed, r.forwarded_in, r.forwarded_out, r.downloads,
                          r.uploads})
      text += " " + std::to_string(value);
    text += "\n";
  }
  for (const unreadable_log& log : history.unreadable)
    text += "unreadable " + log.name + " " + log.path + " " + log.reason +
            (log.opened ? " opened\n" : "\n");
  text += "stations " + std::to_string(history.stations) + " lines " +
          std::to_string(history.lines) + " files " + std::to_string(history.files_read) + "\n";
  return text;
}

// The history begun before a run's scan reads its logs beside the scan, the
// log the scan reads first among them, and is the history that reads every
// log itself after the scan: the same rows, files and stations,
// whichever logs the scan reads and however the weeks lie in them. Each case
// is a folder, a command line and yesterday's date; the scan is the run's
// own (choose_log_files, scan_logs), and `taken` says whether the scan's log
// can be taken so.
TEST(WeekHistory, TheLinesOfTheScansLogTakenAsTheScanReadsThemGiveTheSameHistory) {
  time_zone utc("UTC");
  fixed_clock clock(0);
  struct history_case {
    const char* what;
    std::vector<std::string> args;
    calendar_date yesterday;
    std::function<void(log_folder&)> make;
    int taken;
    std::function<void(log_folder&)> after_scan = nullptr;
  } cases[] = {
      {"a week of the BBS's names, /T",
       {"/T"},
       20261227,
       [](log_folder& f) {
         f.write("fbblog26.50", joined({visit("1213", "1000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1219", "2300", 2, 'B', "QB2BBB", "MK 2")}),
                 "2026-12-19");
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "qc3ccc", "MS 2P QB2BBB @ [100] S:x"),
                                        visit("1226", "2359", 3, 'C', "QA1SYS", "YD F.ZIP"),
                                        visit("1227", "0100", 1, 'A', "QD4DDD", "MR 3")}),
                 "2026-12-27");
       },
       1},
      {"/F against /T: an earlier week",
       {"/T", "/F", "50"},
       20261227,
       [](log_folder& f) {
         f.write("fbblog26.50", joined({visit("1213", "1000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1219", "2300", 2, 'B', "QB2BBB", "MK 2")}),
                 "2026-12-19");
         f.write("fbblog26.51", visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-27");
       },
       1},
      {"the week split over two files at the new year",
       {"/T"},
       20270103,
       [](log_folder& f) {
         f.write("fbblog26.51", visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-26");
         // A station connected in the first file whose lines go on in the
         // second: each file's lines are tables of their own.
         f.write("fbblog26.52", joined({visit("1227", "1000", 1, 'A', "QA1AAA", "MR 1"),
                                        {line("1231", "2359", 4, "CB QE5EEE")}}),
                 "2026-12-31");
         f.write("fbblog27.52", joined({{line("0101", "0001", 4, "MR 9")},
                                        visit("0102", "1000", 2, 'B', "QB2BBB", "MR 2")}),
                 "2027-01-02");
       },
       1},
      {"a file holding days of two weeks",
       {"/T"},
       20290114,
       [](log_folder& f) {
         f.write("fbblog28.01", visit("1231", "2300", 2, 'B', "QC3CCC", "MR 3"), "2028-12-31");
         f.write("fbblog29.01", joined({visit("0101", "0100", 1, 'A', "qa1aaa", "MK 3"),
                                        visit("0106", "2200", 2, 'B', "QC3CCC", "MR 1"),
                                        visit("0107", "0800", 3, 'C', "QD4DDD", "YU UP.TXT"),
                                        visit("0113", "2300", 1, 'A', "QA1AAA", "MR 2")}),
                 "2029-01-13");
       },
       1},
      {"a name without a year over two weeks, /T /F",
       {"/T", "/F", "51"},
       20261226,
       [](log_folder& f) {
         f.write("MORVEK.51", joined({visit("1215", "1000", 1, 'A', "QA1AAA", "MR 1"),
                                      visit("1219", "2300", 2, 'B', "QB2BBB", "MK 2"),
                                      visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                      visit("1221", "0900", 3, 'C', "QC3CCC", "MR 1"),
                                      {"garbage", line("0231", "1000", 1, "MR 1")}}),
                 "2026-12-21");
       },
       1},
      {"a name without a year, /T",
       {"/T"},
       20261226,
       [](log_folder& f) {
         f.write("FBBLOG.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                      visit("1221", "0900", 3, 'C', "QC3CCC", "MR 1")}),
                 "2026-12-21");
         f.write("FBBLOG.50", visit("1214", "0000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-14");
       },
       1},
      {"a name without a year beside the BBS's names: read by the history",
       {"/T", "/F", "51"},
       20261226,
       [](log_folder& f) {
         f.write("MORVEK.51", joined({visit("1219", "2300", 2, 'B', "QB2BBB", "MK 2"),
                                      visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1")}),
                 "2026-12-21");
         f.write("fbblog26.51", visit("1220", "0100", 3, 'C', "QC3CCC", "MR 1"), "2026-12-21");
       },
       0},
      {"daily, yesterday's file",
       {},
       20261222,
       [](log_folder& f) {
         f.write("fbblog26.50", visit("1213", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-19");
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "QB2BBB", "MR 2")}),
                 "2026-12-22");
       },
       1},
      {"a log that cannot be read beside the scan's",
       {"/T"},
       20261227,
       [](log_folder& f) {
         f.write("fbblog26.49", visit("1206", "1000", 1, 'A', "QB2BBB", "MR 1"), "2026-12-12");
         ASSERT_EQ(::symlink("/proc/self/mem", f.path("fbblog26.50").c_str()), 0);
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "QB2BBB", "MR 2")}),
                 "2026-12-26");
       },
       1},
      {"the scan's log grown after the scan: read again",
       {"/T"},
       20261227,
       [](log_folder& f) {
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "QB2BBB", "MR 2")}),
                 "2026-12-26");
       },
       0,
       [](log_folder& f) {
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "QB2BBB", "MR 2"),
                                        visit("1223", "1000", 3, 'C', "QC3CCC", "MR 2")}),
                 "2026-12-26");
       }},
      {"a log added to the folder after the scan: read again",
       {"/T"},
       20261227,
       [](log_folder& f) {
         f.write("fbblog26.51", joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                                        visit("1222", "1000", 2, 'B', "QB2BBB", "MR 2")}),
                 "2026-12-26");
       },
       0,
       [](log_folder& f) {
         f.write("fbblog26.50", visit("1213", "1000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-19");
       }},
  };
  for (const history_case& c : cases) {
    SCOPED_TRACE(c.what);
    log_folder folder;
    c.make(folder);
    run_state state;
    state.config = three_ports(folder.log_dir());
    run_options& options = state.options;
    parse_command_line(c.args, options);
    options.hide_progress = true;
    options.yesterday = c.yesterday;
    options.yesterday_mmdd = std::to_string(c.yesterday % 10000 + 10000).substr(1);
    options.yesterday_yy = std::to_string(c.yesterday / 10000 % 100 + 100).substr(1);
    const std::string& log_dir = state.config.log_dir;
    choose_log_files(options, log_dir, list_log_candidates(log_dir));
    const calendar_date today = add_days(c.yesterday, 1);

    week_history_reader reader(state.config, today, clock);
    int64_t lines_given = 0;
    {
      test_console screen;
      table_events events(state);
      log_line_handler handler(state, screen, clock, events);
      const std::string& first =
          options.week_log_names.empty() ? options.first_log_name : options.week_log_names.front();
      handler.set_listener(reader.listen_to(log_dir + first));
      ASSERT_NO_THROW(scan_logs(state, screen, handler));
      lines_given = handler.lines_given();
    }
    reader.scan_done(lines_given);
    if (c.after_scan) c.after_scan(folder);
    const week_history taken = reader.read();
    const week_history plain = read_week_history(state.config, today, clock);
    EXPECT_EQ(described(taken), described(plain));
    EXPECT_EQ(described(reader.read()), described(taken));  // read once
    EXPECT_EQ(taken.files_taken, c.taken);
    EXPECT_EQ(plain.files_taken, 0);
    EXPECT_GT(plain.lines, 0);
  }
}

// The rows are the week's numbers as the scan's own tables give them: a
// week that one file holds whole, counted by a scan of that week alone.
TEST(WeekHistory, ARowIsWhatTheScanOfItsWeekCounts) {
  time_zone utc("UTC");
  fixed_clock clock(0);
  log_folder folder;
  folder.write("fbblog26.51",
               joined({visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"),
                       visit("1221", "1000", 2, 'B', "qc3ccc", "MS 2P QB2BBB @ [100] S:x"),
                       visit("1222", "1000", 2, 'B', "QC3CCC", "MW 7B F:X T:ALL@WW [10] S:y"),
                       visit("1223", "2359", 3, 'C', "QA1SYS", "YD F.ZIP"),
                       visit("1224", "2359", 4, 'D', "QE5EEE", "MK 4"),
                       visit("1225", "0800", 3, 'C', "QD4DDD", "YU UP.TXT"),
                       visit("1226", "0100", 1, 'A', "QA1AAA", "MR 3")}),
               "2026-12-26");
  run_state state;
  state.config = three_ports(folder.log_dir());
  state.options.weekly_mode = true;
  state.options.hide_progress = true;
  state.options.week_first = 20261220;
  state.options.week_last = 20261226;
  state.options.week_log_names = {"fbblog26.51"};
  {
    test_console screen;
    table_events events(state);
    log_line_handler handler(state, screen, clock, events);
    scan_logs(state, screen, handler);
  }
  const history_row scanned = week_history_row(state);
  const week_history history = read_week_history(state.config, 20261227, clock);
  ASSERT_EQ(history.weeks.size(), 1u);
  const history_row& row = history.weeks[0].row;
  EXPECT_EQ(row.lines, scanned.lines);
  EXPECT_EQ(row.connections, scanned.connections);
  EXPECT_EQ(row.stations, scanned.stations);
  EXPECT_EQ(row.stations, 4);  // QA1AAA, QC3CCC, QE5EEE, QD4DDD; QA1SYS excluded
  EXPECT_EQ(row.messages_written, scanned.messages_written);
  EXPECT_EQ(row.messages_read, scanned.messages_read);
  EXPECT_EQ(row.messages_killed, scanned.messages_killed);
  EXPECT_EQ(row.forwarded_in, scanned.forwarded_in);
  EXPECT_EQ(row.forwarded_out, scanned.forwarded_out);
  EXPECT_EQ(row.downloads, scanned.downloads);
  EXPECT_EQ(row.uploads, scanned.uploads);
}

// A run's scan of the logs of `folder` beside a history begun before it, as
// the run has it (run.cc), with `work`; `after_scan` changes the folder
// between the scan and the reading of the history.
struct scanned_history {
  week_history history;
  std::string thrown;  // what read() threw, else empty
};
scanned_history history_beside_scan(const log_folder& folder, const std::vector<std::string>& args,
                                    calendar_date yesterday, const history_work& work,
                                    const std::function<void()>& after_scan = nullptr) {
  time_zone utc("UTC");
  fixed_clock clock(0);
  run_state state;
  state.config = three_ports(folder.log_dir());
  run_options& options = state.options;
  parse_command_line(args, options);
  options.hide_progress = true;
  options.yesterday = yesterday;
  options.yesterday_mmdd = std::to_string(yesterday % 10000 + 10000).substr(1);
  options.yesterday_yy = std::to_string(yesterday / 10000 % 100 + 100).substr(1);
  const std::string& log_dir = state.config.log_dir;
  choose_log_files(options, log_dir, list_log_candidates(log_dir));
  week_history_reader reader(state.config, add_days(yesterday, 1), clock, work);
  int64_t lines_given = 0;
  {
    test_console screen;
    table_events events(state);
    log_line_handler handler(state, screen, clock, events);
    const std::string& first =
        options.week_log_names.empty() ? options.first_log_name : options.week_log_names.front();
    handler.set_listener(reader.listen_to(log_dir + first));
    scan_logs(state, screen, handler);
    lines_given = handler.lines_given();
  }
  reader.scan_done(lines_given);
  if (after_scan) after_scan();
  scanned_history result;
  try {
    result.history = reader.read();
  } catch (const std::bad_alloc&) {
    result.thrown = "bad_alloc";
  }
  return result;
}

// Thirty weeks of the BBS's names (a station new every few weeks), a week
// split at the new year, a log that cannot be read and an older name: the
// logs are read on several threads at once, and each one's rows are added
// in the order of the logs.
void many_weeks(log_folder& f) {
  for (int week = 22; week <= 51; ++week) {
    const calendar_date sunday = add_days(20261220, -7 * (51 - week));
    char mmdd[8], name[16], mtime[16];
    std::snprintf(mmdd, sizeof mmdd, "%04d", static_cast<int>(sunday % 10000));
    std::snprintf(name, sizeof name, "fbblog26.%02d", week);
    const calendar_date saturday = add_days(sunday, 6);
    std::snprintf(mtime, sizeof mtime, "%04d-%02d-%02d", static_cast<int>(saturday / 10000),
                  static_cast<int>(saturday / 100 % 100), static_cast<int>(saturday % 100));
    std::string call = "QA1A" + std::string(1, static_cast<char>('A' + week % 7)) + "A";
    f.write(name, joined({visit(mmdd, "1000", 1, 'A', call, "MR 1"),
                          visit(mmdd, "1100", 2, 'B', "QB2BBB", "MK 2")}),
            mtime);
  }
  ASSERT_EQ(::symlink("/proc/self/mem", f.path("fbblog26.21").c_str()), 0);
  f.write("MORVEK.20", visit("0510", "1000", 3, 'C', "QC3CCC", "MR 1"), "2026-05-16");
}

// With threads or without, beside the scan or not: one history, the one
// that reads every log itself after the scan, however the logs lie.
TEST(WeekHistory, TheSameHistoryWithOrWithoutThreads) {
  const history_work inline_work{false, nullptr};
  const struct {
    const char* what;
    std::vector<std::string> args;
    calendar_date yesterday;
    std::function<void(log_folder&)> make;
    int taken;
  } cases[] = {
      {"thirty weeks, the scan's log among them", {"/T"}, 20261227, many_weeks, 1},
      {"the older names alone, read beside the scan",
       {"/T", "/F", "51"},
       20261226,
       [](log_folder& f) {
         f.write("MORVEK.51", visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-21");
         f.write("MORVEK.50", visit("1214", "0000", 2, 'B', "QB2BBB", "MR 1"), "2026-12-14");
         f.write("FBBLOG.49", visit("1207", "0000", 1, 'A', "QA1AAA", "MR 1"), "2026-12-07");
       },
       1},
      {"an older name beside the BBS's names: read after them",
       {"/T", "/F", "51"},
       20261226,
       [](log_folder& f) {
         f.write("MORVEK.51", joined({visit("1219", "2300", 2, 'B', "QB2BBB", "MK 2"),
                                      visit("1220", "0000", 1, 'A', "QA1AAA", "MR 1")}),
                 "2026-12-21");
         f.write("fbblog26.51", visit("1220", "0100", 3, 'C', "QC3CCC", "MR 1"), "2026-12-21");
         f.write("fbblog26.50", visit("1213", "0100", 3, 'C', "QC3CCC", "MR 1"), "2026-12-19");
       },
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_folder folder;
    c.make(folder);
    const settings config = three_ports(folder.log_dir());
    time_zone utc("UTC");
    fixed_clock clock(0);
    const calendar_date today = add_days(c.yesterday, 1);
    const std::string plain = described(read_week_history(config, today, clock, inline_work));
    EXPECT_EQ(described(read_week_history(config, today, clock)), plain);
    for (const history_work& work : {history_work{}, inline_work}) {
      SCOPED_TRACE(work.threads ? "threads" : "inline");
      const scanned_history scanned = history_beside_scan(folder, c.args, c.yesterday, work);
      EXPECT_EQ(scanned.thrown, "");
      EXPECT_EQ(described(scanned.history), plain);
      EXPECT_EQ(scanned.history.files_taken, c.taken);
    }
  }
}

// A log read beside the scan that changed by the time the history is read
// (grown, its date the same; a log rewritten to the same length and time
// of change, to the nanosecond, is taken as unchanged) is read again as it
// is then: the history is
// the one read after the scan, whether the thread read the log before the
// change or after it.
TEST(WeekHistory, ALogChangedAfterTheScanIsReadAsItIsThen) {
  for (bool threads : {true, false}) {
    SCOPED_TRACE(threads ? "threads" : "inline");
    log_folder folder;
    many_weeks(folder);
    const scanned_history scanned =
        history_beside_scan(folder, {"/T"}, 20261227, {threads, nullptr}, [&folder] {
          folder.write("fbblog26.39",
                       joined({visit("0927", "1000", 1, 'A', "QA1AAA", "MR 1"),
                               visit("0927", "1100", 2, 'B', "QB2BBB", "MK 2"),
                               visit("0928", "1000", 1, 'A', "QZ9ZZZ", "MR 1")}),
                       "2026-10-03");
        });
    time_zone utc("UTC");
    fixed_clock clock(0);
    const week_history after =
        read_week_history(three_ports(folder.log_dir()), 20261228, clock, {false, nullptr});
    EXPECT_EQ(described(scanned.history), described(after));
    const history_week* week_39 = week_of_sunday(after, "2026-09-27");
    ASSERT_NE(week_39, nullptr);
    EXPECT_EQ(week_39->row.lines, 9);
    EXPECT_EQ(scanned.history.files_taken, 1);
  }
}

// What the work throws on a thread (no memory) is thrown by read() on the
// caller's, as when the logs were read there, whichever log it was (the
// scan's own, or another): the run's one error boundary gives its message
// and exit code. A reader given up while its threads read (a run whose
// scan failed) ends them, and throws nothing.
TEST(WeekHistory, WhatTheWorkThrowsIsThrownByReadOnTheCallersThread) {
  for (const char* failing : {"fbblog26.51", "fbblog26.30", "MORVEK.20"}) {
    for (bool threads : {true, false}) {
      SCOPED_TRACE(std::string(failing) + (threads ? " threads" : " inline"));
      log_folder folder;
      many_weeks(folder);
      history_work work{threads, [failing](const std::string& log) {
                          if (log == failing) throw std::bad_alloc();
                        }};
      EXPECT_EQ(history_beside_scan(folder, {"/T"}, 20261227, work).thrown, "bad_alloc");
      time_zone utc("UTC");
      fixed_clock clock(0);
      EXPECT_THROW(read_week_history(three_ports(folder.log_dir()), 20261228, clock, work),
                   std::bad_alloc);
    }
  }
  for (bool threads : {true, false}) {
    log_folder folder;
    many_weeks(folder);
    time_zone utc("UTC");
    fixed_clock clock(0);
    const settings config = three_ports(folder.log_dir());
    week_history_reader reader(config, 20261228, clock,
                               {threads, [](const std::string&) { throw std::bad_alloc(); }});
    EXPECT_NE(reader.listen_to(folder.path("fbblog26.51")), nullptr);
  }  // given up: no read(), nothing thrown, no thread left
}

}  // namespace
}  // namespace morvek
