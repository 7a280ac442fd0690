#include "scan/log_names.h"

#include <gtest/gtest.h>

#include "scan/log_files.h"

namespace morvek {
namespace {

TEST(LogNames, ShapesOfTheBbsLogNames) {
  struct {
    const char* name;
    log_name_shape shape;
    const char* year;
    const char* extension;
  } logs[] = {
      {"MORVEK", log_name_shape::morvek, "", ""},
      {"morvek.51", log_name_shape::morvek, "", "51"},
      {"FBBLOG.51", log_name_shape::fbblog, "", "51"},
      {"fbblog.7", log_name_shape::fbblog, "", "7"},
      {"FbbLog.", log_name_shape::fbblog, "", ""},
      {"fbblog26.51", log_name_shape::fbblog_year, "26", "51"},
      {"FBBLOG26.51", log_name_shape::fbblog_year, "26", "51"},
      {"fbblog00.x!", log_name_shape::fbblog_year, "00", "x!"},
      {"fbblog29.", log_name_shape::fbblog_year, "29", ""},
  };
  for (const auto& c : logs) {
    std::optional<log_name> parsed = parse_log_name(c.name);
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->shape, c.shape) << c.name;
    EXPECT_EQ(parsed->year, c.year) << c.name;
    EXPECT_EQ(parsed->extension, c.extension) << c.name;
    EXPECT_TRUE(is_log_name(c.name)) << c.name;
  }
  // Look-alikes: a long extension, one year digit, a word for a week, a
  // prefix, no dot, a year of letters or of three digits.
  for (const char* name : {"fbblog26.511", "fbblog2.51", "fbblog26.txt", "xfbblog26.51",
                           "FBBLOG", "fbblog26", "FBBLOG.123", "fbblogab.51", "fbblog262.51",
                           "fbblog 26.51", "fbblo.51", "FBBLOG26 .51", "MORVEK26.51"}) {
    EXPECT_FALSE(parse_log_name(name)) << name;
    EXPECT_FALSE(is_log_name(name)) << name;
  }
}

// The weekly logs the BBS's names stand for: the year of two digits nearest
// the file's date, and only the numbers it writes.
TEST(LogNames, TheWeeklyLogOfAName) {
  struct {
    const char* name;
    calendar_date date;
    std::optional<bbs_week_file> file;
  } cases[] = {
      {"fbblog26.51", 20261222, bbs_week_file{2026, 51}},
      {"FBBLOG28.01", 20281231, bbs_week_file{2028, 1}},
      {"fbblog28.01", 20290101, bbs_week_file{2028, 1}},  // written on past midnight
      {"fbblog99.52", 20000101, bbs_week_file{1999, 52}},
      {"fbblog26.52", 20270315, bbs_week_file{2026, 52}},  // copied later
      {"fbblog26.00", 20261222, std::nullopt},
      {"fbblog26.53", 20261222, std::nullopt},
      {"fbblog26.7", 20261222, std::nullopt},
      {"fbblog26.x!", 20261222, std::nullopt},
      {"fbblog26.", 20261222, std::nullopt},
      {"FBBLOG.51", 20261222, std::nullopt},
      {"MORVEK.51", 20261222, std::nullopt},
      {"fbblog26.511", 20261222, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<bbs_week_file> file = week_file_named(c.name, c.date);
    EXPECT_EQ(file.has_value(), c.file.has_value()) << c.name;
    if (file && c.file) {
      EXPECT_EQ(file->name(), c.file->name()) << c.name;
      EXPECT_EQ(file->year, c.file->year) << c.name;
    }
  }
}

TEST(LogNames, CandidatesFoundByName) {
  std::vector<log_candidate> candidates = {
      {"FBBLOG28.01", 1}, {"Fbblog28.01", 2}, {"fbblog28.52", 3}, {"fbblog29.01", 4}};
  EXPECT_EQ(find_candidate(candidates, "fbblog28.52")->date, 3);
  EXPECT_EQ(find_candidate(candidates, "Fbblog28.01")->date, 2);  // exact first
  EXPECT_EQ(find_candidate(candidates, "fbblog28.01")->date, 1);  // else the first in order
  EXPECT_EQ(find_candidate(candidates, "fbblog27.52"), nullptr);
  EXPECT_EQ(find_candidate({}, "fbblog28.52"), nullptr);

  // The files of a week, in date order, as they are spelled.
  EXPECT_EQ(find_week_logs({20281231, 20290106}, candidates),
            (std::vector<std::string>{"FBBLOG28.01", "fbblog29.01"}));
  EXPECT_EQ(find_week_logs({20281224, 20281230}, candidates),
            (std::vector<std::string>{"fbblog28.52"}));
  // fbblog27.52 is not there: the week's day of 2028 alone.
  EXPECT_EQ(find_week_logs({20271226, 20280101}, candidates),
            (std::vector<std::string>{"fbblog28.52"}));
  EXPECT_EQ(find_week_logs({20271219, 20271225}, candidates), (std::vector<std::string>{}));
}

}  // namespace
}  // namespace morvek
