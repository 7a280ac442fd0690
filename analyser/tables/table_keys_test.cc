#include "tables/table_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace morvek {

using edge::equal_ignoring_case;
using edge::folded;

namespace {

// The hand-written reader must agree with the scanf format it stands for.
TEST(ScanStationEntry, AgreesWithScanf) {
  const char* entries[] = {
      "QZ9ZZZ 1", "AB1C   0", "ab1cd  9", "  QZ9ZZZ 1", "QZ9ZZZ 12", "QZ9ZZZ   7",
      "",          // a channel without a connection yet
      "       1",  // a connection line without a callsign
      "      ",    "   ",
      "ABCDEFG 1",  // the seventh letter is where the port should be
      "AB 1CD 2",   // blanks inside are part of the six characters
      "AB1C 1",     // "AB1C 1" is the callsign, no port follows
      "AB1C\t3",    // a tab ends the callsign but is white space
      "AB1C-3", "AB1C  +4", "AB1C  -", "AB1C  x", "AB1C  2x", "QZ9ZZZ\t\n 5",
      "-1", "Q-1", "QZ9ZZZ 0042", "QZ9ZZZ 2147483647", "QZ9ZZZ -2147483648",
  };
  for (const char* entry : entries) {
    char call[7] = {};
    int port = 0;
    const bool scanf_ok = std::sscanf(entry, " %6[0-9A-Za-z ] %d", call, &port) == 2;
    station_entry station;
    ASSERT_EQ(scan_station_entry(entry, station), scanf_ok) << '"' << entry << '"';
    if (!scanf_ok) continue;
    EXPECT_EQ(station.callsign, call) << '"' << entry << '"';
    EXPECT_EQ(station.port, port) << '"' << entry << '"';
  }
}

TEST(ScanStationEntry, PortOutOfRangeIsHeldAtTheEnds) {
  station_entry station;
  ASSERT_TRUE(scan_station_entry("QZ9ZZZ 99999999999999999999", station));
  EXPECT_EQ(station.port, INT32_MAX);
  ASSERT_TRUE(scan_station_entry("QZ9ZZZ -2147483649", station));
  EXPECT_EQ(station.port, INT32_MIN);
}

TEST(TableKeys, FoldOnlyAsciiLettersAndKeepFieldsApart) {
  EXPECT_EQ(folded("Qz9zZz \x8e@[`{"), "qz9zzz \x8e@[`{");
  EXPECT_TRUE(equal_ignoring_case("ECHO", "echo"));
  EXPECT_FALSE(equal_ignoring_case("ECHO", "ECHO "));
  EXPECT_FALSE(equal_ignoring_case("@", "`"));

  EXPECT_EQ(user_key("AB1C  ", 1), user_key("ab1c  ", 1));
  EXPECT_NE(user_key("AB1C  ", 1), user_key("AB1C  ", 2));
  EXPECT_NE(user_key("AB1C  ", 1), user_key("AB1C", 1));
  EXPECT_NE(download_key("AB1C  ", 0), download_key("AB1C  ", 1));
  // A lookup key must not need the heap: each fits the short string buffer.
  EXPECT_LE(user_key("QZ9ZZZ", -1).size(), std::string().capacity());
  EXPECT_LE(download_key("QZ9ZZZ", SIZE_MAX).size(), std::string().capacity());
}

}  // namespace
}  // namespace morvek
