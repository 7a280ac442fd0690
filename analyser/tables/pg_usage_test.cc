#include "tables/pg_usage.h"

#include <gtest/gtest.h>

#include <string>

namespace morvek {
namespace {

class PgUsage : public ::testing::Test {
 protected:
  PgUsage() {
    config.pg_names[0] = "ECHO";
    config.pg_names[1] = "ECHOSERV";
    config.pg_names[2] = "Meteo";
  }
  void use(std::string_view rest) { record_pg_use(tables, config, rest); }
  std::string programs() const {
    std::string out = std::to_string(tables.pg_count) + ":";
    for (const pg_record& r : tables.pg_list) out += " [" + r.program + "] " + std::to_string(r.uses);
    return out;
  }
  statistics_tables tables;
  settings config;
};

TEST_F(PgUsage, OneRecordPerProgramWhateverTheCase) {
  use(" PG\\ECHO");
  use(" PG\\echo hello there");
  use(" PG\\ECHO");
  EXPECT_EQ(programs(), "1: [ECHO    ] 3");
}

TEST_F(PgUsage, ConfiguredProgramsOnlyInOrderOfFirstUse) {
  use(" PG\\METEO today");
  use(" PG\\NOTHERE");
  use(" PG\\ECH");
  use(" PG\\ECHOS");
  use(" PG\\echo");
  use(" PG\\meteo");
  use(" PG\\");       // no name
  use(" PG\\   ");
  use(" PG\\\tECHO");  // white space before the name is skipped
  EXPECT_EQ(programs(), "2: [METEO   ] 2 [echo    ] 2");
}

TEST_F(PgUsage, LongNamesAreCutToEight) {
  use(" PG\\ECHOSERVER");  // counted as ECHOSERV
  use(" PG\\ECHOSERV2 x");
  use(" PG\\ECHOXXXXX");  // ECHOXXXX is not ECHO
  EXPECT_EQ(programs(), "1: [ECHOSERV] 2");
}

TEST_F(PgUsage, TheNameFollowsTheFirstBackslash) {
  use(" PG\\ECHO\\METEO");  // the name runs to white space, backslashes included
  use(" PG\\\\ECHO");
  use(" PG/ECHO");
  EXPECT_EQ(programs(), "0:");
}

TEST_F(PgUsage, NothingConfiguredCountsNothing) {
  config.pg_names = {};
  use(" PG\\ECHO");
  use(" PG\\ ");
  EXPECT_EQ(programs(), "0:");
}

TEST(MarkWritten, OncePerCallsignWhateverTheCase) {
  statistics_tables tables;
  EXPECT_EQ(mark_written(tables, "QZ9ZZZ"), 1);
  EXPECT_EQ(mark_written(tables, "QZ9ZZZ"), 0);
  EXPECT_EQ(mark_written(tables, "qz9zzz"), 0);
  EXPECT_EQ(mark_written(tables, "AB1C  "), 1);
  EXPECT_EQ(mark_written(tables, "AB1C"), 1);  // the blanks are part of the call
  EXPECT_EQ(mark_written(tables, "ab1c  "), 0);
  EXPECT_EQ(tables.written_calls, (std::vector<std::string>{"QZ9ZZZ", "AB1C  ", "AB1C"}));
}

// The PG cache of the scan changes nothing: configured and unknown names
// in both cases, long names, lines without a name.
TEST_F(PgUsage, CacheCountsWhatThePlainLookupsCount) {
  const char* const rests[] = {
      " PG\\ECHO",  " PG\\echo QA1ABC", " PG\\ECHOSERVER 3", " PG\\",       " PG\\ meteo",
      " PG\\METEO", " PG\\OTHER",       " PG\\ECHOSERV",     " PG\\\tEcHo", " PGECHO"};
  statistics_tables cached;
  pg_use_cache cache;
  for (int i = 0; i < 5000; ++i) {
    const char* rest = rests[(i * 7 + i / 10) % 10];
    use(rest);
    cache.record_pg_use(cached, config, rest);
  }
  const statistics_tables plain = tables;
  const std::string expected = programs();
  tables = cached;
  EXPECT_EQ(programs(), expected);
  EXPECT_EQ(cached.pg_index, plain.pg_index);
}

}  // namespace
}  // namespace morvek
