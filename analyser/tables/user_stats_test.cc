#include "tables/user_stats.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tables/table_dump.h"
#include "tables/table_keys.h"

namespace morvek {
namespace {

int32_t stamp(int month, int day, int hour, int minute) {
  return month * 43200 + day * 1440 + hour * 60 + minute;
}

class UserStats : public ::testing::Test {
 protected:
  void event(std::string_view entry, char kind, int32_t size = 0) {
    update_user_stats(tables, config, message, minute, entry, kind, size);
  }
  void message_class(bool ack, bool bulletin, bool priv) {
    message.ack_flag = ack;
    message.bulletin_flag = bulletin;
    message.private_flag = priv;
  }
  std::string users() const {
    std::string out;
    for (const user_record& r : tables.user_list) out += dump_user(r) + "\n";
    return out;
  }
  std::string over_limit() const {
    std::string out;
    for (const std::string& slot : tables.over_limit_calls) out += "[" + slot + "]";
    return out;
  }

  statistics_tables tables;
  settings config;
  message_details message;
  int32_t minute = stamp(6, 25, 12, 0);  // 295920
};

TEST_F(UserStats, FirstEventOfEachKindCreatesTheRecord) {
  struct {
    char kind;
    bool bulletin;
    const char* expected;  // the fields after "connections=1"
  } cases[] = {
      {'c', false, ""},
      {'b', false, ""},  // no minutes: the record has no connection to measure from
      {'<', true, " received_count=1 received_bytes=700 bulletins=1"},
      {'W', false, " received_count=1 received_bytes=700"},
      {'X', true, " received_count=1 received_bytes=700 bulletins=1"},
      {'>', true, " sent_count=1 sent_bytes=700"},  // a class counts on received only
      {'F', false, " sent_count=1 sent_bytes=700"},
      {'S', false, " written_count=1 written_bytes=700"},
      {'R', false, " read_count=1"},
      {'A', false, " killed_count=1"},
      {'K', false, " killed_count=1"},
      {'N', false, " duplicates=1"},
      {'J', false, " rejected=1"},
      {'H', false, " held=1"},
      {'U', false, " yapp_uploads=1"},
      {'D', false, " yapp_downloads=1"},
  };
  for (const auto& c : cases) {
    tables = statistics_tables{};
    message_class(false, c.bulletin, false);
    event("QZ9ZZZ 1", c.kind, 700);
    EXPECT_EQ(users(), std::string("[QZ9ZZZ] 1: connections=1") + c.expected +
                           " last_connect=295920\n")
        << c.kind;
  }
}

TEST_F(UserStats, LaterEventsAddToTheRecord) {
  struct {
    char kind;
    const char* expected;  // the fields after "connections=1" once 'c' created it
  } cases[] = {
      {'<', " received_count=1 received_bytes=300 privates=1"},
      {'W', " received_count=1 received_bytes=300 privates=1"},
      {'X', " received_count=1 received_bytes=300 privates=1"},
      {'>', " sent_count=1 sent_bytes=300"},
      {'F', " sent_count=1 sent_bytes=300"},
      {'S', " written_count=1 written_bytes=300"},
      // The size of the other kinds is not counted anywhere.
      {'R', " read_count=1"},
      {'A', " killed_count=1"},
      {'K', " killed_count=1"},
      {'N', " duplicates=1"},
      {'J', " rejected=1"},
      {'H', " held=1"},
      {'U', " yapp_uploads=1"},
      {'D', " yapp_downloads=1"},
      {'b', ""},
      // Kinds the table does not count change nothing.
      {'B', ""}, {'P', ""}, {'a', ""}, {'=', ""}, {'Q', ""}, {'\0', ""},
  };
  for (const auto& c : cases) {
    tables = statistics_tables{};
    message_class(false, false, true);
    event("AB1C   2", 'c');
    event("AB1C   2", c.kind, 300);
    EXPECT_EQ(users(), std::string("[AB1C  ] 2: connections=1") + c.expected +
                           " last_connect=295920\n")
        << c.kind;
  }
}

TEST_F(UserStats, ClassesOfReceivedMessages) {
  event("QZ9ZZZ 1", 'c');
  message_class(true, false, false);
  event("QZ9ZZZ 1", '<', 10);
  message_class(false, true, false);
  event("QZ9ZZZ 1", 'W', 20);
  message_class(false, false, true);
  event("QZ9ZZZ 1", 'X', 30);
  message_class(false, false, false);
  event("QZ9ZZZ 1", '<', 40);
  EXPECT_EQ(users(),
            "[QZ9ZZZ] 1: connections=1 received_count=4 received_bytes=100 acks=1 "
            "bulletins=1 privates=1 last_connect=295920\n");
}

TEST_F(UserStats, CaseIsFoldedAndTheFirstCaseKept) {
  event("ab1cd  1", 'c');
  event("AB1CD  1", 'c');
  event("Ab1Cd  1", 'R');
  EXPECT_EQ(users(), "[ab1cd ] 1: connections=2 read_count=1 last_connect=295920\n");
  ASSERT_NE(find_user(tables, "AB1CD ", 1), nullptr);
  EXPECT_EQ(find_user(tables, "AB1CD ", 1)->read_count, 1);
  EXPECT_EQ(find_user(tables, "AB1CD ", 2), nullptr);
}

TEST_F(UserStats, OneRecordPerPortInOrderOfFirstAppearance) {
  event("QZ9ZZZ 1", 'c');
  event("AB1C   1", 'c');
  event("QZ9ZZZ 2", 'c');
  event("qz9zzz 1", 'c');
  EXPECT_EQ(users(),
            "[QZ9ZZZ] 1: connections=2 last_connect=295920\n"
            "[AB1C  ] 1: connections=1 last_connect=295920\n"
            "[QZ9ZZZ] 2: connections=1 last_connect=295920\n");
}

TEST_F(UserStats, IgnoredEntriesAndKindsCreateNothing) {
  for (const char* entry : {"", "       1", "      ", "   ", "QZ9ZZZ", "QZ9ZZZ x"})
    for (char kind : {'c', 'b', '<', 'D'}) event(entry, kind, 5);
  for (char kind : {'B', 'P', 'a', '=', 'Q', 'Z', 'C'}) event("QZ9ZZZ 1", kind, 5);
  EXPECT_EQ(users(), "");
}

TEST_F(UserStats, ConnectionKeepsTheLatestStamp) {
  minute = 0;
  event("QZ9ZZZ 1", 'R');  // a stamp of 0 or below is not taken at creation
  EXPECT_EQ(tables.user_list[0].last_connect, 0);
  minute = stamp(6, 25, 12, 0);
  event("QZ9ZZZ 1", 'c');
  EXPECT_EQ(tables.user_list[0].last_connect, 295920);
  minute = stamp(6, 25, 11, 0);  // an earlier line leaves it
  event("QZ9ZZZ 1", 'c');
  EXPECT_EQ(tables.user_list[0].last_connect, 295920);
  EXPECT_EQ(tables.user_list[0].connections, 3);
}

TEST_F(UserStats, ConnectedMinutes) {
  struct {
    const char* what;
    int32_t earlier_minutes;  // connect_minutes before the session
    int32_t connect, disconnect;
    int disconnections;
    int32_t expected;
  } cases[] = {
      {"25 minutes", 0, stamp(6, 25, 12, 0), stamp(6, 25, 12, 25), 1, 25},
      {"same minute", 0, stamp(6, 25, 12, 0), stamp(6, 25, 12, 0), 1, 0},
      {"second disconnection counts again", 0, stamp(6, 25, 12, 0),
       stamp(6, 25, 12, 25), 2, 50},
      // Day 31 stamps as day 1 of the next month, so the difference is -1420.
      {"across a 31-day month, total stays above 0", 2000, stamp(1, 31, 23, 50),
       stamp(2, 1, 0, 10), 1, 580},
      {"across a 31-day month, total would fall to 0", 1420, stamp(1, 31, 23, 50),
       stamp(2, 1, 0, 10), 1, 1420},
      {"across a 31-day month, nothing earlier", 0, stamp(1, 31, 23, 50),
       stamp(2, 1, 0, 10), 1, 0},
      {"99999 is kept", 0, 1000, 1000 + 99999, 1, 99999},
      {"100000 drops the whole total", 0, 1000, 1000 + 100000, 1, 0},
      {"100000 over two sessions", 60000, 1000, 1000 + 40000, 1, 0},
      // Far apart stamps (a damaged line) must not overflow on the way.
      {"extreme stamps", 0, INT32_MIN + 1, INT32_MAX, 1, 0},
      {"extreme stamps backwards", 50, 1, INT32_MIN, 1, 50},
  };
  for (const auto& c : cases) {
    tables = statistics_tables{};
    minute = c.connect;
    event("QZ9ZZZ 1", 'c');
    tables.user_list[0].connect_minutes = c.earlier_minutes;
    tables.user_list[0].last_connect = c.connect;  // also for stamps at or below 0
    minute = c.disconnect;
    for (int i = 0; i < c.disconnections; ++i) event("QZ9ZZZ 1", 'b');
    EXPECT_EQ(tables.user_list[0].connect_minutes, c.expected) << c.what;
    EXPECT_EQ(tables.user_list[0].last_connect, c.connect) << c.what;
    EXPECT_EQ(tables.user_list[0].connections, 1) << c.what;
  }
}

TEST_F(UserStats, DisconnectionCreatesARecordWithoutMinutes) {
  minute = stamp(6, 25, 12, 30);
  event("QZ9ZZZ 1", 'b');
  EXPECT_EQ(users(), "[QZ9ZZZ] 1: connections=1 last_connect=295950\n");
  minute = stamp(6, 25, 12, 40);
  event("QZ9ZZZ 1", 'b');
  EXPECT_EQ(tables.user_list[0].connect_minutes, 10);
}

TEST_F(UserStats, AttemptLimitThree) {
  config.attempt_limit = 3;
  for (int i = 1; i <= 3; ++i) event("QZ9ZZZ 1", 'D');
  EXPECT_EQ(tables.over_limit_calls[0], "");
  event("QZ9ZZZ 1", 'D');  // the fourth passes the limit
  EXPECT_EQ(tables.over_limit_calls[0], "QZ9ZZZ");
  event("QZ9ZZZ 1", 'D');
  event("qz9zzz 2", 'D');  // the other port and case: the same callsign
  for (int i = 1; i <= 4; ++i) event("qz9zzz 2", 'D');
  event("AB1C   1", 'c');
  for (int i = 1; i <= 4; ++i) event("AB1C   1", 'D');
  EXPECT_EQ(over_limit().substr(0, 22), "[QZ9ZZZ][AB1C  ][][][]");
  EXPECT_EQ(tables.over_limit_index.size(), 2u);
}

TEST_F(UserStats, AttemptLimitZeroSkipsTheCreatingEvent) {
  config.attempt_limit = 0;
  event("QZ9ZZZ 1", 'D');
  EXPECT_EQ(tables.over_limit_calls[0], "");
  event("QZ9ZZZ 1", 'b');  // a disconnection makes no check
  EXPECT_EQ(tables.over_limit_calls[0], "");
  event("QZ9ZZZ 1", 'B');  // nor does a kind that is not counted
  EXPECT_EQ(tables.over_limit_calls[0], "");
  event("QZ9ZZZ 1", 'c');
  EXPECT_EQ(tables.over_limit_calls[0], "QZ9ZZZ");
}

TEST_F(UserStats, NegativeLimitIsComparedSigned) {
  config.attempt_limit = -1;
  event("QZ9ZZZ 1", 'c');
  event("QZ9ZZZ 1", 'R');
  EXPECT_EQ(tables.over_limit_calls[0], "QZ9ZZZ");
}

TEST_F(UserStats, OverLimitCallsHoldsOneHundred) {
  config.attempt_limit = 0;
  auto call = [](int i) { return "Q" + std::to_string(100 + i) + "Z"; };  // Q100Z..Q200Z
  for (int i = 0; i <= 100; ++i) {
    const std::string entry = call(i) + "  1";
    event(entry, 'D');
    event(entry, 'D');
  }
  for (int i = 0; i < 100; ++i) ASSERT_EQ(tables.over_limit_calls[i], call(i) + " ") << i;
  EXPECT_EQ(tables.over_limit_index.count("q200z "), 0u);  // the 101st is left out
  event(call(100) + "  1", 'D');
  EXPECT_EQ(tables.over_limit_index.size(), 100u);
  event(call(0) + "  2", 'D');  // a full list still knows its own
  event(call(0) + "  2", 'D');
  EXPECT_EQ(tables.over_limit_calls[99], call(99) + " ");
}

// The station cache of the scan changes nothing: a long random run of
// events through it leaves the tables that the plain lookups leave, also
// with callsigns in both cases, entries that name no station, entries too
// long to be remembered and more stations over the limit than there are
// slots.
TEST(UserStatsCache, SameTablesAsThePlainLookups) {
  std::mt19937 random(25);
  std::vector<std::string> entries = {"", "       1", "QA1ABC 12", "  QA1A  3", "ab1cd  0x"};
  // Each station in both cases, on a port or two.
  for (int i = 0; i < 800; ++i) {
    std::string call = (i % 400 < 200 ? "Q" : "q") + std::to_string(1000 + i % 200);
    call.resize(6, ' ');
    entries.push_back(call + " " + std::to_string(i < 400 ? 1 : random() % 10));
  }
  const char kinds[] = "cb<WX>FSRAKNJHUDQ=a";
  settings config;
  config.attempt_limit = 2;
  statistics_tables plain, cached;
  user_entry_cache cache;
  message_details message;
  int32_t minute = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string& entry = entries[random() % entries.size()];
    char kind = kinds[random() % (sizeof kinds - 1)];
    int32_t size = static_cast<int32_t>(random() % 5000);
    message = message_details{};
    switch (random() % 4) {
      case 0:
        message.ack_flag = true;
        break;
      case 1:
        message.bulletin_flag = true;
        break;
      case 2:
        message.private_flag = true;
        break;
      default:
        break;
    }
    minute += static_cast<int32_t>(random() % 7) - 1;
    update_user_stats(plain, config, message, minute, entry, kind, size);
    // Now and then a plain call on the same tables (which no scan makes):
    // each side must learn what the other added.
    if (i % 1009 == 0)
      update_user_stats(cached, config, message, minute, entry, kind, size);
    else
      update_user_stats(cached, config, message, minute, entry, kind, size, cache);
  }
  EXPECT_EQ(dump_tables(cached), dump_tables(plain));
  EXPECT_EQ(cached.over_limit_index, plain.over_limit_index);
  EXPECT_EQ(plain.over_limit_index.size(), over_limit_slots);  // the slots ran out
  // find_user finds every record, also those the cache made.
  for (const user_record& record : plain.user_list) {
    std::string other_case = record.callsign;
    for (char& c : other_case) c = static_cast<char>(c ^ (c >= 'A' ? 0x20 : 0));
    EXPECT_EQ(find_user(cached, other_case, record.port),
              find_user(plain, record.callsign, record.port) - plain.user_list.data() +
                  cached.user_list.data())
        << record.callsign;
  }
  EXPECT_EQ(find_user(cached, "QZZZZZ", 1), nullptr);
}

// A new station waits in a short list before it enters the table of
// stations, and the filter in front of the table knows it from the first:
// the same station under an entry of another case (which the cache of
// entries does not know) finds its record whether it is still waiting, has
// just entered, or entered a table that grew meanwhile, and a station that
// has no record yet is still told apart from all of them.
TEST(UserStatsCache, StationsWaitingToEnterAreFound) {
  settings config;
  statistics_tables tables;
  user_entry_cache cache;
  message_details message;
  const auto entry_of = [](int i, bool lower) {
    std::string call = (lower ? "q" : "Q") + std::to_string(20000 + i);
    call.resize(6, ' ');
    return call + " 1";
  };
  constexpr int stations = 3000;  // past the first sizes of the table
  for (int i = 0; i < stations; ++i) {
    update_user_stats(tables, config, message, 0, entry_of(i, false), 'R', 0, cache);
    for (int back : {0, 1, 7, 15, 16, 17, 100})
      if (back <= i) update_user_stats(tables, config, message, 0, entry_of(i - back, true), 'K', 0, cache);
  }
  ASSERT_EQ(tables.user_list.size(), static_cast<std::size_t>(stations));
  for (int i = 0; i < stations; ++i) {
    const user_record& record = tables.user_list[static_cast<std::size_t>(i)];
    EXPECT_EQ(record.callsign, entry_of(i, false).substr(0, 6));
    EXPECT_EQ(record.read_count, 1) << i;
    int expected_kills = 0;
    for (int back : {0, 1, 7, 15, 16, 17, 100}) expected_kills += i + back < stations;
    EXPECT_EQ(record.killed_count, expected_kills) << i;
  }
}

// The slots of the station cache keep 32 bits of a station's hash, and its
// record confirms a match: among 400,000 stations some dozen pairs share
// those bits, and each event still lands on its own station's record. Two
// rounds of one event per station, in another order the second time (most
// go past the small cache of entries to the table of stations).
TEST(UserStatsCache, ManyStationsEachOnItsOwnRecord) {
  settings config;
  statistics_tables tables;
  user_entry_cache cache;
  message_details message;
  const auto entry_of = [](int i) {
    std::string call = "Q" + std::to_string(10000 + i / 9);
    call.resize(6, ' ');
    return call + " " + std::to_string(1 + i % 9);
  };
  constexpr int stations = 400000;
  for (int i = 0; i < stations; ++i)
    update_user_stats(tables, config, message, 0, entry_of(i), 'R', 0, cache);
  for (int i = stations - 1; i >= 0; --i) {
    const int station = static_cast<int>(i * int64_t{7919} % stations);
    update_user_stats(tables, config, message, 0, entry_of(station), 'R', 0, cache);
  }
  ASSERT_EQ(tables.user_list.size(), static_cast<std::size_t>(stations));
  int wrong = 0;
  for (const user_record& record : tables.user_list) wrong += record.read_count != 2;
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace morvek
