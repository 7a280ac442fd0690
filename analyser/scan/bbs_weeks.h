// The BBS's own weeks: which weekly log a day goes into, which days a
// weekly log can hold, and the full date of a line.
//
// FBB 7 writes the lines of a day into fbblogYY.WW: YY is the day's own year
// modulo 100, WW the week of the Sunday on or before the day, counted as
// strftime's "%U" counts it (weeks begin on Sunday, the year's first Sunday
// begins week 1), and a week 53 is written as 01. So the days of January
// before the year's first Sunday take the number of December's last week,
// under the new year's name (1 and 2 January 2027 go into fbblog27.52), and
// a file can hold two stretches of days a year apart (fbblog28.01: 2 to 8
// January and 31 December 2028) or two weeks one after the other
// (fbblog29.01: 1 to 6 January 2029 of the week that began on 31 December,
// then 7 to 13 January). A line carries only its month and day; the file's
// name gives its year.
//
// Every week here runs from Sunday to Saturday; each day lies in exactly one
// week, and the days of a week lie in one file, or in two at the turn of a
// year.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"

namespace morvek {

// A day counted from 1 January 1970 (negative before it): the day after a
// day is one more. Dates are of the Gregorian calendar, years 1 to 9999.
using day_number = int64_t;

// Whether year, month and day make a date.
bool is_valid_date(int64_t year, int64_t month, int64_t day);
bool is_valid_date(calendar_date date);

// The day of a valid date, and the date of a day.
day_number day_number_of(calendar_date date);
calendar_date date_of_day(day_number day);

// The date `count` days after `date` (before it when negative).
calendar_date add_days(calendar_date date, int64_t count);

// 0 for Sunday to 6 for Saturday.
int weekday_of(calendar_date date);

// Days from `first` to `last`, both included.
struct day_range {
  calendar_date first = 0;
  calendar_date last = 0;

  bool contains(calendar_date date) const { return date >= first && date <= last; }
  bool operator==(const day_range& other) const {
    return first == other.first && last == other.last;
  }
  bool operator!=(const day_range& other) const { return !(*this == other); }
};

// The Sunday-to-Saturday week of a date.
day_range week_of(calendar_date date);

// "%U" of a date: its week of the year, 0 for the days before the year's
// first Sunday.
int sunday_week_number(calendar_date date);

// The week numbered `number` ("%U", 1 to 53) of `year`: its number-th Sunday
// to the Saturday after, which may lie in the next year; nothing when the
// year has no such Sunday.
std::optional<day_range> numbered_week(int64_t year, int number);

// A weekly log as the BBS names it: the year of its days and the number in
// its name, 1 to 52.
struct bbs_week_file {
  int64_t year = 0;
  int week = 0;

  // "fbblogYY.WW", as the BBS spells it.
  std::string name() const;
  bool operator==(const bbs_week_file& other) const {
    return year == other.year && week == other.week;
  }
  bool operator!=(const bbs_week_file& other) const { return !(*this == other); }
};

// The file the BBS writes the lines of a date into.
bbs_week_file week_file_of(calendar_date date);

// Days of one week that one file holds.
struct week_part {
  bbs_week_file file;
  day_range week;  // the whole Sunday-to-Saturday week
  day_range days;  // the days of it in this file
};

// The files that hold the days of `days` (a week, say), in date order, each
// with the days of the range it holds, split also where the week changes.
std::vector<week_part> parts_of(const day_range& days);

// The days that a file can hold, one part per week, in date order: one
// week, or two (a year apart, or one after the other). Empty for a number
// that the BBS never writes (0, 53 and above).
std::vector<week_part> parts_of(const bbs_week_file& file);

// The full year of a name's two year digits: the year ending in them that
// lies nearest `reference` (the file's date), of two equally near the
// earlier.
int64_t full_year_of(int two_digits, calendar_date reference);

// The full date of a line dated `month`/`day` in a file whose days are of
// `year`; nothing when the line's month and day are no date of that year.
std::optional<calendar_date> line_date(int64_t year, int64_t month, int64_t day);

// The week that a file was last written in, by its date: the week of that
// date when the file holds that day; otherwise (a file renamed, copied, or
// written under a clock set wrong) the week numbered as the file, of its
// year. Nothing for a number that the BBS never writes.
std::optional<day_range> week_last_written(const bbs_week_file& file, calendar_date file_date);

}  // namespace morvek
