#include "scan/bbs_weeks.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "edge/text_format.h"
#include "test_support.h"

namespace morvek {

void PrintTo(const day_range& range, std::ostream* out) {
  *out << range.first << "-" << range.last;
}

namespace {

using edge::strprintf;

// "YYYYMMDD" of a date, for messages.
std::string text(calendar_date date) { return std::to_string(date); }

// The days from `first` to `last` (both YYYYMMDD).
std::vector<calendar_date> days(calendar_date first, calendar_date last) {
  std::vector<calendar_date> out;
  for (calendar_date date = first; date <= last; date = add_days(date, 1)) out.push_back(date);
  return out;
}

// The files that the BBS's daemon (FBB 7.0.11) wrote the days into, run at
// dates around the turns of the years, and a few ordinary weeks.
TEST(BbsWeeks, TheFileOfADayAsTheDaemonWritesIt) {
  struct {
    calendar_date first, last;
    const char* name;
  } cases[] = {
      {20261220, 20261226, "fbblog26.51"},  // the sample log's week
      {20261227, 20261231, "fbblog26.52"},
      {20270101, 20270102, "fbblog27.52"},  // before 2027's first Sunday
      {20270103, 20270109, "fbblog27.01"},
      {20271219, 20271225, "fbblog27.51"},
      {20271226, 20271231, "fbblog27.52"},  // the same file as 1 and 2 January
      {20280101, 20280101, "fbblog28.52"},  // Saturday, under the new year's name
      {20280102, 20280108, "fbblog28.01"},
      {20280109, 20280115, "fbblog28.02"},
      {20281224, 20281230, "fbblog28.52"},
      {20281231, 20281231, "fbblog28.01"},  // a week 53, written as 01
      {20290101, 20290106, "fbblog29.01"},  // its days of 2029
      {20290107, 20290113, "fbblog29.01"},  // and 2029's own week 1
      {20290114, 20290120, "fbblog29.02"},
      {20291223, 20291229, "fbblog29.51"},
      {20291230, 20291231, "fbblog29.52"},
      {20300101, 20300105, "fbblog30.52"},
      {20300106, 20300112, "fbblog30.01"},
      {20260614, 20260620, "fbblog26.24"},
      {20260621, 20260627, "fbblog26.25"},
      {20270228, 20270306, "fbblog27.09"},
      {20280227, 20280304, "fbblog28.09"},  // across a leap day
  };
  for (const auto& c : cases)
    for (calendar_date date : days(c.first, c.last))
      EXPECT_EQ(week_file_of(date).name(), c.name) << text(date);
}

// The rule in the C library's words: "%U" of the Sunday on or before the
// day, 53 as 1, and the day's own year.
std::string name_by_strftime(calendar_date date) {
  std::tm day{};
  day.tm_year = static_cast<int>(date / 10000) - 1900;
  day.tm_mon = static_cast<int>(date / 100 % 100) - 1;
  day.tm_mday = static_cast<int>(date % 100);
  day.tm_hour = 12;
  day.tm_isdst = -1;
  std::mktime(&day);
  const int year = day.tm_year + 1900;
  std::tm sunday = day;
  sunday.tm_mday -= sunday.tm_wday;
  sunday.tm_isdst = -1;
  std::mktime(&sunday);
  char week[8];
  std::strftime(week, sizeof week, "%U", &sunday);
  int number = std::atoi(week);
  return strprintf("fbblog%02d.%02d", year % 100, number == 53 ? 1 : number);
}

TEST(BbsWeeks, EveryDayOfTwoCenturiesAsTheCLibraryCountsIt) {
  time_zone utc("UTC");
  for (calendar_date date = 19700101; date <= 21001231; date = add_days(date, 1)) {
    ASSERT_EQ(week_file_of(date).name(), name_by_strftime(date)) << text(date);
    ASSERT_EQ(week_file_of(date).year, date / 10000) << text(date);
  }
}

// The days, their numbers and weekdays against the C library's calendar.
TEST(BbsWeeks, DaysAgainstTheCLibrary) {
  time_zone utc("UTC");
  day_number expected = day_number_of(19691225);
  for (calendar_date date = 19691225; date <= 21010105; date = add_days(date, 1)) {
    ASSERT_EQ(day_number_of(date), expected) << text(date);
    std::time_t when = static_cast<std::time_t>(expected) * 86400;
    std::tm t{};
    gmtime_r(&when, &t);
    ASSERT_EQ(date, (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
    ASSERT_EQ(weekday_of(date), t.tm_wday) << text(date);
    char week[8];
    std::strftime(week, sizeof week, "%U", &t);
    ASSERT_EQ(sunday_week_number(date), std::atoi(week)) << text(date);
    ASSERT_EQ(date_of_day(expected), date);
    ++expected;
  }
  EXPECT_EQ(day_number_of(19700101), 0);
  EXPECT_EQ(date_of_day(-1), 19691231);
  EXPECT_EQ(add_days(20281231, 1), 20290101);
  EXPECT_EQ(add_days(20280301, -1), 20280229);
  EXPECT_EQ(add_days(20290301, -1), 20290228);
  EXPECT_EQ(add_days(20000301, -1), 20000229);
  EXPECT_EQ(add_days(21000301, -1), 21000228);
  EXPECT_EQ(date_of_day(day_number_of(99991231)), 99991231);
  EXPECT_EQ(date_of_day(day_number_of(10101)), 10101);
}

TEST(BbsWeeks, ValidDates) {
  for (calendar_date date : {20280229, 20000229, 20261231, 10101, 99991231})
    EXPECT_TRUE(is_valid_date(date)) << text(date);
  for (calendar_date date : {20290229, 21000229, 20261301, 20261200, 20260001, 20260431, 0,
                             -20260101, 101, 100000101})
    EXPECT_FALSE(is_valid_date(date)) << text(date);
}

TEST(BbsWeeks, TheWeekOfADay) {
  struct {
    calendar_date date;
    day_range week;
  } cases[] = {
      {20261222, {20261220, 20261226}},
      {20261220, {20261220, 20261226}},  // a Sunday begins its week
      {20261226, {20261220, 20261226}},  // a Saturday ends it
      {20280101, {20271226, 20280101}},
      {20290101, {20281231, 20290106}},
      {20290106, {20281231, 20290106}},
      {20300103, {20291230, 20300105}},
      {20280229, {20280227, 20280304}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(week_of(c.date), c.week) << text(c.date);
    EXPECT_EQ(weekday_of(week_of(c.date).first), 0) << text(c.date);
  }
}

TEST(BbsWeeks, NumberedWeeks) {
  struct {
    int64_t year;
    int number;
    std::optional<day_range> week;
  } cases[] = {
      {2027, 1, day_range{20270103, 20270109}},
      {2027, 52, day_range{20271226, 20280101}},  // ends in the next year
      {2027, 53, std::nullopt},
      {2028, 1, day_range{20280102, 20280108}},
      {2028, 53, day_range{20281231, 20290106}},  // 2028 has 53 Sundays
      {2029, 1, day_range{20290107, 20290113}},
      {2029, 52, day_range{20291230, 20300105}},
      {2029, 53, std::nullopt},
      {2026, 51, day_range{20261220, 20261226}},
      {2026, 0, std::nullopt},
      {2026, 54, std::nullopt},
      {2026, -1, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(numbered_week(c.year, c.number), c.week) << c.year << " week " << c.number;
}

std::string shown(const std::vector<week_part>& parts) {
  std::string out;
  for (const week_part& part : parts)
    out += strprintf("%s%s %lld-%lld of %lld-%lld", out.empty() ? "" : ", ",
                     part.file.name().c_str(), static_cast<long long>(part.days.first),
                     static_cast<long long>(part.days.last),
                     static_cast<long long>(part.week.first),
                     static_cast<long long>(part.week.last));
  return out;
}

// What a file can hold: one week, two a year apart, or two one after the
// other; and nothing for a number that the BBS never writes.
TEST(BbsWeeks, TheDaysAFileCanHold) {
  struct {
    bbs_week_file file;
    const char* parts;
  } cases[] = {
      {{2026, 51}, "fbblog26.51 20261220-20261226 of 20261220-20261226"},
      {{2027, 1}, "fbblog27.01 20270103-20270109 of 20270103-20270109"},
      {{2027, 52},
       "fbblog27.52 20270101-20270102 of 20261227-20270102, "
       "fbblog27.52 20271226-20271231 of 20271226-20280101"},
      {{2028, 1},
       "fbblog28.01 20280102-20280108 of 20280102-20280108, "
       "fbblog28.01 20281231-20281231 of 20281231-20290106"},
      {{2028, 52},
       "fbblog28.52 20280101-20280101 of 20271226-20280101, "
       "fbblog28.52 20281224-20281230 of 20281224-20281230"},
      {{2029, 1},
       "fbblog29.01 20290101-20290106 of 20281231-20290106, "
       "fbblog29.01 20290107-20290113 of 20290107-20290113"},
      {{2029, 51}, "fbblog29.51 20291223-20291229 of 20291223-20291229"},
      {{2029, 52}, "fbblog29.52 20291230-20291231 of 20291230-20300105"},
      {{2030, 52},
       "fbblog30.52 20300101-20300105 of 20291230-20300105, "
       "fbblog30.52 20301229-20301231 of 20301229-20310104"},
      {{2030, 1}, "fbblog30.01 20300106-20300112 of 20300106-20300112"},
      {{2023, 1}, "fbblog23.01 20230101-20230107 of 20230101-20230107, "
                  "fbblog23.01 20231231-20231231 of 20231231-20240106"},
      {{2024, 1}, "fbblog24.01 20240101-20240106 of 20231231-20240106, "
                  "fbblog24.01 20240107-20240113 of 20240107-20240113"},
      {{2026, 0}, ""},
      {{2026, 53}, ""},
      {{2026, 99}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(parts_of(c.file)), c.parts) << c.file.name();
}

// Each file's parts are exactly the days the rule puts into it, for every
// file of two centuries.
TEST(BbsWeeks, TheDaysOfEveryFileAreTheDaysNamedForIt) {
  std::map<std::pair<int64_t, int>, std::vector<calendar_date>> named;
  for (calendar_date date = 19700101; date <= 21001231; date = add_days(date, 1)) {
    bbs_week_file file = week_file_of(date);
    named[{file.year, file.week}].push_back(date);
  }
  for (int64_t year = 1970; year <= 2100; ++year) {
    for (int week = 1; week <= 52; ++week) {
      std::vector<calendar_date> held;
      calendar_date last_week_sunday = 0;
      for (const week_part& part : parts_of(bbs_week_file{year, week})) {
        ASSERT_EQ(part.week, week_of(part.days.first));
        ASSERT_TRUE(part.week.contains(part.days.last));
        ASSERT_GT(part.week.first, last_week_sunday);
        last_week_sunday = part.week.first;
        for (calendar_date date : days(part.days.first, part.days.last)) held.push_back(date);
      }
      ASSERT_EQ(held, (named[{year, week}])) << bbs_week_file{year, week}.name() << " of " << year;
    }
  }
}

// The files that hold a week, at the turns of the years and on an ordinary
// week.
TEST(BbsWeeks, TheFilesOfAWeek) {
  struct {
    day_range week;
    const char* parts;
  } cases[] = {
      {{20261220, 20261226}, "fbblog26.51 20261220-20261226 of 20261220-20261226"},
      {{20261227, 20270102},
       "fbblog26.52 20261227-20261231 of 20261227-20270102, "
       "fbblog27.52 20270101-20270102 of 20261227-20270102"},
      {{20271226, 20280101},
       "fbblog27.52 20271226-20271231 of 20271226-20280101, "
       "fbblog28.52 20280101-20280101 of 20271226-20280101"},
      {{20281224, 20281230}, "fbblog28.52 20281224-20281230 of 20281224-20281230"},
      {{20281231, 20290106},
       "fbblog28.01 20281231-20281231 of 20281231-20290106, "
       "fbblog29.01 20290101-20290106 of 20281231-20290106"},
      {{20290107, 20290113}, "fbblog29.01 20290107-20290113 of 20290107-20290113"},
      {{20291223, 20291229}, "fbblog29.51 20291223-20291229 of 20291223-20291229"},
      {{20291230, 20300105},
       "fbblog29.52 20291230-20291231 of 20291230-20300105, "
       "fbblog30.52 20300101-20300105 of 20291230-20300105"},
      // A range across two weeks is split where the week changes, even in one
      // file.
      {{20290105, 20290108},
       "fbblog29.01 20290105-20290106 of 20281231-20290106, "
       "fbblog29.01 20290107-20290108 of 20290107-20290113"},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(parts_of(c.week)), c.parts) << text(c.week.first);
}

TEST(BbsWeeks, TheYearOfTwoDigits) {
  struct {
    int digits;
    calendar_date reference;
    int64_t year;
  } cases[] = {
      {28, 20281231, 2028}, {28, 20290101, 2028}, {28, 20271215, 2028},
      {99, 20000105, 1999}, {0, 19991231, 2000},  {26, 20261222, 2026},
      {76, 20260101, 1976},  // 50 years either way: the earlier
      {77, 20260101, 1977}, {75, 20260101, 2075}, {26, 19700101, 1926},
  };
  for (const auto& c : cases)
    EXPECT_EQ(full_year_of(c.digits, c.reference), c.year) << c.digits << " " << c.reference;
}

TEST(BbsWeeks, TheDateOfALine) {
  struct {
    int64_t year, month, day;
    std::optional<calendar_date> date;
  } cases[] = {
      {2028, 12, 31, 20281231}, {2028, 2, 29, 20280229}, {2029, 1, 1, 20290101},
      {2029, 2, 29, std::nullopt}, {2029, 13, 1, std::nullopt}, {2029, 0, 5, std::nullopt},
      {2029, 12, 32, std::nullopt}, {2029, 4, 31, std::nullopt}, {2029, -1, 5, std::nullopt},
      {2029, 12, -5, std::nullopt}, {2029, 99, 99, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(line_date(c.year, c.month, c.day), c.date)
        << c.year << "-" << c.month << "-" << c.day;
}

// The week a file was last written in: that of its date when the file holds
// that day, else the week of its number.
TEST(BbsWeeks, TheWeekAFileWasLastWrittenIn) {
  struct {
    bbs_week_file file;
    calendar_date file_date;
    std::optional<day_range> week;
  } cases[] = {
      {{2028, 1}, 20281231, day_range{20281231, 20290106}},
      {{2028, 1}, 20280105, day_range{20280102, 20280108}},
      {{2028, 52}, 20280101, day_range{20271226, 20280101}},
      {{2028, 52}, 20281230, day_range{20281224, 20281230}},
      {{2029, 1}, 20290103, day_range{20281231, 20290106}},
      {{2029, 1}, 20290110, day_range{20290107, 20290113}},
      {{2027, 52}, 20270102, day_range{20261227, 20270102}},
      {{2027, 52}, 20271231, day_range{20271226, 20280101}},
      // Dates the file cannot hold: copied later, or a clock set wrong.
      {{2026, 51}, 20270305, day_range{20261220, 20261226}},
      {{2029, 1}, 20290501, day_range{20290107, 20290113}},
      {{2028, 52}, 20280102, day_range{20281224, 20281230}},
      {{2026, 53}, 20261231, std::nullopt},
      {{2026, 0}, 20260101, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(week_last_written(c.file, c.file_date), c.week)
        << c.file.name() << " of " << c.file_date;
}

}  // namespace
}  // namespace morvek
