#include "page/station_groups.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "page/activity_charts.h"
#include "test_support.h"

namespace morvek {
namespace {

TEST(FoldedCallNumber, SortsAsTheFoldedText) {
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(folded_call_number("ab1cd ", a));
  ASSERT_TRUE(folded_call_number("AB1CD ", b));
  EXPECT_EQ(a, b);
  ASSERT_TRUE(folded_call_number("AB1CD", b));
  EXPECT_GT(a, b);  // the shorter first
  ASSERT_TRUE(folded_call_number("AB1CE", a));
  EXPECT_GT(a, b);
  for (const char* none : {"", "ABCDEFGH", "LONGCALL9"}) EXPECT_FALSE(folded_call_number(none, a)) << none;
  EXPECT_FALSE(folded_call_number(std::string("AB\0C", 4), a));
}

// Random stations on several ports, a callsign on more than one port and
// in another case, in any order or already in that of the folded
// callsigns: the groups give the stations, the sums and the two
// callsigns told that the table of packed callsigns gives.
TEST(StationGroups, AddUpAsTheTableOfCallsignsDoes) {
  std::mt19937 random(4411);
  const char letters[] = "aAbB1 ";
  for (int round = 0; round < 300; ++round) {
    std::vector<user_record> users;
    record_positions positions;
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      std::string call(1 + random() % 7, ' ');
      for (char& c : call) c = letters[random() % 6];
      user_record user = station(call, 1 + static_cast<int>(random() % 3),
                                 static_cast<int>(random() % 5));
      user.connect_minutes = static_cast<int32_t>(random() % 100);
      users.push_back(user);
    }
    // The lists of the ports, one after the other, each in an order of its own.
    for (record_position i = 0; i < users.size(); ++i)
      if (random() % 4 != 0) positions.push_back(i);
    std::shuffle(positions.begin(), positions.end(), random);
    // Every third list already in the order of the folded callsigns, as a
    // single port of capitals is: the groups then need no sort.
    if (round % 3 == 0)
      std::stable_sort(positions.begin(), positions.end(), [&](record_position a, record_position b) {
        uint64_t first = 0, second = 0;
        folded_call_number(users[a].callsign, first);
        folded_call_number(users[b].callsign, second);
        return first < second;
      });
    const station_sums_seen grouped = station_sums_of(users, positions, true);
    const station_sums_seen hashed = station_sums_of(users, positions, false);
    ASSERT_EQ(grouped.names, hashed.names) << "round " << round;
    EXPECT_EQ(grouped.connections, hashed.connections) << "round " << round;
    EXPECT_EQ(grouped.minutes, hashed.minutes) << "round " << round;
    EXPECT_EQ(grouped.folded_first, hashed.folded_first) << "round " << round;
    EXPECT_EQ(grouped.folded_second, hashed.folded_second) << "round " << round;
    EXPECT_EQ(grouped.tops, hashed.tops) << "round " << round;
  }
}

}  // namespace
}  // namespace morvek
