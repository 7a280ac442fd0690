#include "messages/message_id.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace morvek {
namespace {

TEST(MessagePeriod, DailyIsYesterdayWeeklyTheWeekThatHasJustEnded) {
  struct {
    calendar_date yesterday;
    bool weekly;
    int32_t forced_week;
    const char* period;
  } cases[] = {
      {20261221, false, 0, "261221"},
      {20261221, false, 51, "261221"},  // /F picks the file, the day stays yesterday
      {19980620, false, 0, "980620"},
      {20290101, false, -1, "290101"},
      // Weekly: the week whose Saturday is yesterday or the last one before.
      {20261219, true, 0, "26W50"},  // run on Sunday 20 December: Saturday 19
      {20261220, true, 0, "26W50"},  // Monday 21: Sunday 13 to Saturday 19
      {20261221, true, 0, "26W50"},  // a catch-up run on Tuesday: the same week
      {20261225, true, 0, "26W50"},
      {20261226, true, 0, "26W51"},
      // The turns of the year: the week of its own Sunday, in that Sunday's year.
      {20280102, true, 0, "27W52"},    // Monday 3 January 2028: 26 Dec 2027 to 1 Jan 2028
      {20281231, true, 0, "28W52"},  // Monday 1 January 2029: 24 to 30 December 2028
      {20290107, true, 0, "28W53"},    // Monday 8 January 2029: 31 Dec 2028 to 6 Jan 2029
      {20290114, true, 0, "29W01"},
      {20300106, true, 0, "29W52"},    // Monday 7 January 2030: 30 Dec 2029 to 5 Jan 2030
      // /F nn: week nn of yesterday's year, or of the year before when it
      // has not begun yet.
      {20261221, true, 51, "26W51"},
      {20261221, true, 50, "26W50"},
      {20261221, true, 52, "25W52"},
      {20270104, true, 52, "26W52"},
      {20270104, true, 1, "27W01"},
      {20270102, true, 1, "26W01"},  // before 2027's first Sunday, week 1 is 2026's
      {20000109, true, 2, "00W02"},
      {20000109, true, 0, "00W01"},
      {20000101, true, 0, "99W52"},  // Saturday 1 January 2000: from Sunday 26 December 1999
  };
  for (const auto& c : cases) {
    EXPECT_EQ(message_period(c.yesterday, c.weekly, c.forced_week), c.period)
        << c.yesterday
        << (c.weekly ? " /T" : "") << " /F " << c.forced_week;
  }
}

// Where the BBS's week names chose the week the scan read, that week names
// the period, whatever /F said: /F 1 on 1 January 2029 reads the week of
// Sunday 31 December 2028, week 53 of 2028.
TEST(MessagePeriod, TheWeekTheScanRead) {
  EXPECT_EQ(message_period(20290101, true, 1, 20281231), "28W53");
  EXPECT_EQ(message_period(20290101, true, 1, 20290106), "28W53");
  EXPECT_EQ(message_period(20290101, true, 0, 20281224), "28W52");
  EXPECT_EQ(message_period(20290101, false, 1, 20281231), "290101");  // daily: yesterday
}

// The ids below were worked out by hand from the scheme of message_id.h
// (the FNV-1a hash of the fields, in base 36), apart from this program.
TEST(MessageId, TheDocumentedScheme) {
  EXPECT_EQ(message_id("261221", "QZ9ZZZ", "COMPLETO", "ALL   ", 1, "Rapporto $G del $D"),
            "261221AYTUNH");
  EXPECT_EQ(message_id("26W50", "QZ9ZZZ", "PARZIALE", "QA1ABC", 0, "Statistiche $T"),
            "26W506ZEHQE1");
  EXPECT_EQ(message_id("980620", "QZ9ZZZ", "PARZIALE", "AB1CD ", 0, "$V $G del $D $c $X $"),
            "980620DASDSO");
}

TEST(MessageId, TwelveDigitsAndCapitalsThatOnlyTheMessageDecides) {
  const std::string base = message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $D");
  EXPECT_EQ(base.size(), 12u);
  EXPECT_EQ(base.substr(0, 6), "261221");
  for (char c : base) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) << base;
  // The same on every run; the case of the callsign and the blanks that
  // fill it do not make another message, nor the case of the word.
  EXPECT_EQ(message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $D"), base);
  EXPECT_EQ(message_id("261221", "QZ9ZZZ", "parziale", "qa1ab", 1, "Stat $D"), base);

  // Anything else that identifies the message gives another id.
  std::set<std::string> ids = {
      base,
      message_id("261222", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $D"),  // another day
      message_id("26W51", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $D"),   // a week
      message_id("261221", "QZ9ZZY", "PARZIALE", "QA1AB ", 1, "Stat $D"),  // another BBS
      message_id("261221", "QZ9ZZZ", "COMPLETO", "QA1AB ", 1, "Stat $D"),  // another kind
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AC ", 1, "Stat $D"),  // another station
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 0, "Stat $D"),  // another show digit
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $G"),  // another title
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "Stat $D "),
      // The fields cannot run into each other.
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1AB ", 1, "\nStat $D"),
      message_id("261221", "QZ9ZZZ", "PARZIALE", "QA1", 1, "AB\n1\nStat $D"),
  };
  EXPECT_EQ(ids.size(), 11u);
  // A period of any length still gives 12 characters.
  EXPECT_EQ(message_id("", "QZ9ZZZ", "COMPLETO", "ALL", 1, "t").size(), 12u);
  EXPECT_EQ(message_id("26W51", "QZ9ZZZ", "COMPLETO", "ALL", 1, "t").size(), 12u);
}

}  // namespace
}  // namespace morvek
