/*
 * Checks the measures of the week on small made-up tables with known sums. Most tests fill
 * user_list by hand and compare what the measures make of it; the history row test scans a short
 * log instead, so that the counting during the scan is covered too. The sample settings matter to
 * the expected numbers: they exclude QA1SYS from the port lists. Connections and forward
 * statistics can still include that station, which is why several tests hold a record of it.
 */
#include "detail/week_measures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/detail_test_support.h"
#include "detail/week_detail.h"

namespace morvek {
namespace {

// Builds on the support function station and adds only the connected minutes, so the argument
// order is connections first, then minutes.
user_record timed(const std::string& callsign, int port, int connections, int minutes) {
  user_record record = station(callsign, port, connections);
  record.connect_minutes = minutes;
  return record;
}

// The cases sit on both sides of the rounding limit: 1/8 is 12.5 hundredths and gives 13, 1/200 is
// 0.5 and gives 1, 1/201 is just below 0.5 and gives 0. A denominator of 0 or below must return
// false.
TEST(Hundredths, RoundedHalfUp) {
  const struct {
    int64_t numerator, denominator;
    bool known;
    int64_t hundredths;
  } cases[] = {
      {10, 3, true, 333}, {2, 3, true, 67},   {1, 8, true, 13},  {1, 200, true, 1},
      {1, 201, true, 0},  {222, 24, true, 925}, {0, 5, true, 0}, {7, 0, false, 0},
      {7, -1, false, 0},  {99999, 1, true, 9999900},
  };
  for (const auto& c : cases) {
    int64_t hundredths = 0;
    EXPECT_EQ(hundredths_of(c.numerator, c.denominator, hundredths), c.known)
        << c.numerator << "/" << c.denominator;
    // Without a known result only the return value counts; what hundredths then holds is not
    // checked.
    if (c.known) {
      EXPECT_EQ(hundredths, c.hundredths) << c.numerator << "/" << c.denominator;
    }
  }
}

// Port 1 adds 20 + 5 minutes over 3 + 1 connections; the 900 minutes of QA1SYS must not show. That
// makes 25 / 4 = 6.25 minutes a connection and 25 / 2 = 12.50 a station.
TEST(ConnectionTime, PerPortOverTheStationsOfItsList) {
  run_state state;
  sample_settings(state.config);  // QA1SYS left out of the lists
  state.tables.user_list = {
      timed("QA1ABC", 1, 3, 20), timed("QA2XY ", 1, 1, 5),  timed("QA1SYS", 1, 9, 900),
      timed("qa1abc", 2, 2, 7),  timed("QA9BBS", 2, 4, 60), timed("CONSOL", 0, 5, 50),
      timed("QB3Q  ", 9, 1, 0),
  };
  const connection_times times = connection_times_of(state);
  const connection_time& a = times.ports[1];
  EXPECT_EQ(a.minutes, 25);
  EXPECT_EQ(a.connections, 4);
  EXPECT_EQ(a.stations, 2);
  int64_t hundredths = 0;
  ASSERT_TRUE(a.minutes_per_connection(hundredths));
  EXPECT_EQ(hundredths, 625);
  ASSERT_TRUE(a.minutes_per_station(hundredths));
  EXPECT_EQ(hundredths, 1250);
  EXPECT_EQ(times.ports[2].minutes, 67);
  EXPECT_EQ(times.ports[2].stations, 2);
  // QB3Q has a connection but no minutes, and still counts as a station in the total.
  EXPECT_EQ(times.ports[9].connections, 1);
  EXPECT_FALSE(times.ports[3].minutes_per_connection(hundredths));
  EXPECT_FALSE(times.ports[3].minutes_per_station(hundredths));
  EXPECT_EQ(times.ports[0].connections, 0);  // the keyboard has no list
  // QA1ABC on two ports is one station of the total.
  EXPECT_EQ(times.total.minutes, 92);
  // 4 + 6 + 1 connections and 25 + 67 + 0 minutes, without the 50 minutes of the keyboard. Port
  // station counts add up to 5, but the lower-case qa1abc on port 2 is the QA1ABC of port 1, so
  // the total has 4 and its mean is 92 / 4 = 23.00.
  EXPECT_EQ(times.total.connections, 11);
  EXPECT_EQ(times.total.stations, 4);
  ASSERT_TRUE(times.total.minutes_per_station(hundredths));
  EXPECT_EQ(hundredths, 2300);
}

// A record needs a forwarding count, a port from 1 to 9 and connections counted on that port.
// QA1ABC fails the first, CONSOL the second and QA5FWD the third. The result goes by port and,
// within port 2, by callsign, although the records are stored in another order.
TEST(ForwardingPartners, TheStationsOfTheReportsForwardStatistics) {
  for (bool partial_user_log : {false, true}) {
    run_state state;
    sample_settings(state.config);
    // The flag changes one thing in the result: QA1SYS is among the partners with a full user log
    // and left out with a partial one.
    state.config.partial_user_log = partial_user_log;
    std::vector<user_record>& users = state.tables.user_list;
    users = {station("QA9BBS", 2), station("QA1ABC", 2), station("QA1SYS", 2),
             station("QA7FWD", 2), station("QA8FWD", 1), station("QA5FWD", 4),
             station("CONSOL", 0)};
    users[0].received_count = 1;  // QA9BBS
    users[2].sent_count = 1;      // QA1SYS, excluded from the lists
    users[3].sent_count = 2;      // QA7FWD
    users[4].received_count = 1;  // QA8FWD on port 1
    users[5].sent_count = 1;      // QA5FWD on port 4, which had no connections counted
    users[6].received_count = 1;  // the keyboard has no forward statistics
    state.totals.port_connections = {1, 1, 4, 0, 0, 0, 0, 0, 0, 0};
    std::vector<std::string> found;
    for (const forwarding_partner& partner : forwarding_partners(state))
      found.push_back(partner.record->callsign + " " + std::to_string(partner.record->port));
    const std::vector<std::string> expected =
        partial_user_log ? std::vector<std::string>{"QA8FWD 1", "QA7FWD 2", "QA9BBS 2"}
                         : std::vector<std::string>{"QA8FWD 1", "QA1SYS 2", "QA7FWD 2", "QA9BBS 2"};
    EXPECT_EQ(found, expected) << partial_user_log;
  }
}

// A forwarded message in the tables makes a partner even when no session was recorded; its zero
// seconds must then give false and not a division by zero.
TEST(ForwardingPartners, WithoutSessionsTheyHaveNoThroughput) {
  run_state state;
  sample_settings(state.config);
  state.tables.user_list = {station("QA9BBS", 2)};
  state.tables.user_list[0].received_count = 1;
  state.totals.port_connections[2] = 1;
  const std::vector<forwarding_partner> partners = forwarding_partners(state);
  ASSERT_EQ(partners.size(), 1u);
  EXPECT_EQ(partners[0].sessions(), 0);
  int64_t hundredths = 0;
  EXPECT_FALSE(partners[0].bytes_per_second(hundredths));
}

// Follows three sessions with traffic and four bare connections through the scan into the row. The
// letter after C gives the port, A for 1 and @ for the keyboard.
TEST(HistoryRow, OfAWeeksScan) {
  run_state state;
  sample_settings(state.config);
  // Port 4 gets this name before the scan; the connection of QZ1HID on it is then expected in
  // neither the connections nor the stations.
  state.config.port_names[4] = "IDDEN";
  scan_text_log(state,
                "122210000001CA QA1ABC\n"
                "122210000101MS 1P F:QA1ABC T:QA2XY@ [10] S:x\n"
                "122210000201MR 1\n"
                "122210000301MK 1\n"
                "122210000401MA 2\n"
                "122210000501DGET A.TXT\n"
                "122210000601DBPUT B.BIN\n"
                "122210000701YU C.TXT\n"
                "122210000801XB\n"
                "122211000002CB QA9BBS\n"
                "122211000102MW 3B F:QA9BBS T:ALL@WW [10] S:x\n"
                "122211000202MX 4B F:QA9BBS T:ALL@WW [10] S:x\n"
                "122211000302M< 5B F:QA9BBS T:ALL@WW [10] S:x\n"
                "122211000402M> 6 V:QA9BBS [10]\n"
                "122211000502MF 7 V:QA9BBS [10]\n"
                "122211000602MN B:8_QA1BBS V:QA9BBS\n"
                "122211000702XD\n"
                "122212000003CC qa1abc\n"
                "122212000004CD QZ1HID\n"
                "122212000005C@ CONSOL\n"
                "122212000006CA QA1SYS\n");
  history_row row = week_history_row(state);
  // Port 1 has 2 because QA1SYS counts as a connection, although it is no station of the lists.
  EXPECT_EQ(std::vector<int64_t>(row.connections.begin(), row.connections.end()),
            (std::vector<int64_t>{1, 2, 1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(row.stations, 2);  // QA1ABC (on ports 1 and 3) and QA9BBS
  EXPECT_EQ(row.new_stations, 0);
  EXPECT_EQ(row.messages_written, 1);
  EXPECT_EQ(row.messages_read, 1);
  // MK and MA both count as killed.
  EXPECT_EQ(row.messages_killed, 2);
  // MW, MX and M< come in, M> and MF go out; the MN line adds to neither.
  EXPECT_EQ(row.forwarded_in, 3);
  EXPECT_EQ(row.forwarded_out, 2);
  EXPECT_EQ(row.downloads, 1);
  // DBPUT and YU are the two uploads, DGET the one download.
  EXPECT_EQ(row.uploads, 2);
  const std::vector<uint64_t> keys = week_station_keys(state);
  // Stops the test here on a wrong size, since the lines below index both keys.
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_LT(keys[0], keys[1]);
  for (const char* call : {"qa1abc", "QA9BBS"}) {
    const uint64_t key = callsign_key(call);
    EXPECT_TRUE(key == keys[0] || key == keys[1]) << call;
  }
}

// Case and trailing blanks must not change a key, and keys must sort as the callsigns do. 0 is
// kept for input that is no callsign: empty, all blanks, or seven characters.
TEST(CallsignKeys, OneForEachCallsign) {
  EXPECT_EQ(callsign_key("QA1ABC"), callsign_key("qa1abc"));
  EXPECT_EQ(callsign_key("QB3Q  "), callsign_key("QB3Q"));
  EXPECT_NE(callsign_key("QA1AB"), callsign_key("QA1ABC"));
  EXPECT_LT(callsign_key("QA1ABC"), callsign_key("QB3Q"));
  EXPECT_NE(callsign_key("Q"), 0u);
  for (const char* call : {"", "      ", "QA1ABCD"}) EXPECT_EQ(callsign_key(call), 0u) << call;
}

// Totals join three sources: the counts in the tables, the details per station and the counts
// still held by a channel. Reads are 3 + 4 from the tables, forwards 2 sent + 1 duplicate,
// downloads 5 from the tables + 2 from the details.
TEST(CommandTotals, AddUpTheStations) {
  statistics_tables tables;
  tables.user_list = {station("QA1ABC", 1), station("QA9BBS", 2), station("QB3Q  ", 1)};
  tables.user_list[0].read_count = 3;
  tables.user_list[1].read_count = 4;
  tables.user_list[1].sent_count = 2;
  tables.user_list[1].duplicates = 1;
  tables.user_list[2].yapp_downloads = 5;
  week_detail detail;
  detail.stations.resize(1);  // the other records did nothing the tables do not count
  // One entry for three records: the totals must cope with a list shorter than user_list.
  detail.station_rows = {1};
  detail.stations[0].commands.counts[static_cast<std::size_t>(command_kind::download)] = 2;
  // The second record's lines are still on the channel it connected on.
  detail.channels[5].station = 1;
  detail.channels[5].counts.counts[static_cast<std::size_t>(command_kind::other)] = 1;
  const std::array<int64_t, command_kind_count> totals = command_totals(detail, tables);
  EXPECT_EQ(totals[static_cast<std::size_t>(command_kind::read)], 7);
  EXPECT_EQ(totals[static_cast<std::size_t>(command_kind::forward)], 3);
  EXPECT_EQ(totals[static_cast<std::size_t>(command_kind::download)], 7);
  EXPECT_EQ(totals[static_cast<std::size_t>(command_kind::other)], 1);
  EXPECT_EQ(totals[static_cast<std::size_t>(command_kind::list)], 0);
}

}  // namespace
}  // namespace morvek
