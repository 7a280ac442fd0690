#include "report/attempts_section.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tables/sort_keys.h"

namespace morvek {

using edge::equal_ignoring_case;

namespace {

class Attempts : public ::testing::Test {
 protected:
  std::string all_slots() {
    std::string out;
    for (const std::string& slot : tables.over_limit_calls)
      write_attempts(out, config, tables, output, c_text(slot));
    return out;
  }
  settings config;
  statistics_tables tables;
  output_state output;
};

TEST_F(Attempts, NothingToList) {
  config.excluded_calls[0] = "QX1XX ";
  tables.download_list = {{"qx1xx ", "ONE.TXT     ", 7}, {"QA1ABC", "TWO.TXT     ", 1}};
  // Empty slots, an excluded station (other case), a station without
  // downloads.
  tables.over_limit_calls[3] = "QX1XX ";
  tables.over_limit_calls[5] = "QZ0ZZ ";
  EXPECT_EQ(all_slots(), "");
  EXPECT_FALSE(output.attempts_heading_written);
}

TEST_F(Attempts, TwoStationsUnderOneHeading) {
  config.attempt_limit = 3;
  config.excluded_calls[0] = "QX1XX ";
  tables.download_list = {
      {"QA1ABC", "FILE1.ZIP   ", 2}, {"QB3Q  ", "ONE.TXT     ", 4},
      {"QA1ABC", "FILE2.ZIP   ", 1}, {"QX1XX ", "ONE.TXT     ", 9},
      {"qa1abc", "FILE3.ZIP   ", 5},  // same station, first seen in lower case here
      {"QA1ABC", "FILE4.ZIP   ", 1}, {"QA1ABC", "FILE5.ZIP   ", 3},
  };
  tables.over_limit_calls[0] = "QZ0ZZ ";  // no downloads: no heading yet
  tables.over_limit_calls[1] = "QA1ABC";
  tables.over_limit_calls[3] = "QX1XX ";
  tables.over_limit_calls[4] = "QB3Q  ";
  std::string expected =
      "\n\n          Elenco utenti che hanno superato 3 tentativi di download\n"
      "\n  QA1ABC:\n  "
      // " %-12s > %-3d", four to a row, in list order
      " FILE1.ZIP    > 2  " " FILE2.ZIP    > 1  " " FILE3.ZIP    > 5  " " FILE4.ZIP    > 1  "
      "\n  "
      " FILE5.ZIP    > 3  "
      "\n  File prelevati: 5,    Tentativi download: 12\n"
      "\n  QB3Q  :\n  "
      " ONE.TXT      > 4  "
      "\n  File prelevati: 1,    Tentativi download: 4\n";
  EXPECT_EQ(all_slots(), expected);
  EXPECT_TRUE(output.attempts_heading_written);
}

TEST_F(Attempts, HeadingOncePerRun) {
  tables.download_list = {{"QA1ABC", "FILE1.ZIP   ", 2}};
  output.attempts_heading_written = true;
  std::string out;
  write_attempts(out, config, tables, output, "qa1abc");
  EXPECT_EQ(out, "\n  QA1ABC:\n   FILE1.ZIP    > 2  \n  File prelevati: 1,    Tentativi download: 2\n");
}

// All stations of over_limit_calls found in one walk: each gets what a walk
// of its own would take, in list order, whatever the case of its records.
TEST(DownloadsOfCalls, WhatAWalkPerCallsignTakes) {
  statistics_tables tables;
  const char* const calls[] = {"QA1ABC", "qa1abc", "QB2   ", "qb2   ", "QC3X  ", "QD4"};
  for (int i = 0; i < 300; ++i)
    tables.download_list.push_back(
        download_record{calls[(i * 7 + i / 5) % 6], "FILE" + std::to_string(i % 40), 1});
  std::vector<std::string_view> wanted = {"QA1ABC", "", "qb2   ", "QZ9ZZZ", "QB2   ", "QD4"};
  std::vector<std::vector<std::size_t>> found = downloads_of_calls(tables, wanted);
  ASSERT_EQ(found.size(), wanted.size());
  for (std::size_t w = 0; w < wanted.size(); ++w) {
    std::vector<std::size_t> expected;
    if (!wanted[w].empty())
      for (std::size_t i = 0; i < tables.download_list.size(); ++i)
        if (equal_ignoring_case(tables.download_list[i].callsign, wanted[w])) expected.push_back(i);
    EXPECT_EQ(found[w], expected) << "'" << wanted[w] << "'";
  }
}

}  // namespace
}  // namespace morvek
