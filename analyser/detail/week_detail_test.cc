#include "detail/week_detail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detail/detail_test_support.h"
#include "detail/week_measures.h"
#include "tables/table_keys.h"

namespace morvek {
namespace {

std::string join_lines(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\n";
  return log;
}

// The position in user_list of the record of `callsign` on `port`.
std::size_t position_of(const run_state& state, std::string callsign, int port) {
  callsign.resize(6, ' ');
  const user_record* record = find_user(state.tables, callsign, port);
  EXPECT_NE(record, nullptr) << callsign << " " << port;
  return record != nullptr ? static_cast<std::size_t>(record - state.tables.user_list.data())
                           : state.tables.user_list.size();
}

forward_sessions sessions_of_station(const run_state& state, const char* callsign, int port) {
  return sessions_of(state.detail, position_of(state, callsign, port));
}

station_commands commands_of_station(const run_state& state, const char* callsign, int port) {
  return station_commands_of(state.detail, state.tables, position_of(state, callsign, port));
}

TEST(SecondsBetween, DatesAndTimes) {
  struct {
    log_time from, to;
    bool leap;
    int64_t seconds;
  } cases[] = {
      {{12, 22, 10, 34, 7}, {12, 22, 10, 34, 27}, false, 20},
      {{12, 22, 10, 34, 7}, {12, 22, 10, 34, 7}, false, 0},
      {{12, 22, 23, 59, 50}, {12, 23, 0, 0, 10}, false, 20},         // midnight
      {{1, 31, 23, 59, 0}, {2, 1, 0, 1, 0}, false, 120},             // a 31-day month
      {{2, 28, 23, 59, 50}, {3, 1, 0, 0, 10}, false, 20},            // February of 28 days
      {{2, 28, 23, 59, 50}, {3, 1, 0, 0, 10}, true, 86400 + 20},     // and of 29
      {{2, 29, 12, 0, 0}, {3, 1, 12, 0, 0}, true, 86400},
      {{12, 31, 23, 59, 50}, {1, 1, 0, 0, 10}, false, 20},           // into the next year
      {{12, 31, 23, 59, 50}, {1, 1, 0, 0, 10}, true, 20},
      {{12, 28, 0, 0, 0}, {1, 3, 0, 0, 0}, true, 6 * 86400},
      {{12, 22, 10, 34, 27}, {12, 22, 10, 34, 7}, false, -1},        // backwards
      {{1, 5, 10, 0, 0}, {12, 30, 10, 0, 0}, false, 359 * 86400},
      {{2, 29, 12, 0, 0}, {3, 1, 12, 0, 0}, false, -1},              // no such day
      {{4, 31, 12, 0, 0}, {5, 1, 12, 0, 0}, false, -1},
      {{13, 1, 0, 0, 0}, {13, 1, 0, 0, 1}, false, -1},
      {{12, 22, 24, 0, 0}, {12, 23, 0, 0, 0}, false, -1},
      {{12, 22, 10, 60, 0}, {12, 22, 11, 0, 0}, false, -1},
      {{12, 22, 10, 0, -1}, {12, 22, 11, 0, 0}, false, -1},          // seconds not known
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seconds_between(c.from, c.to, c.leap), c.seconds)
        << c.from.month << "/" << c.from.day << " " << c.from.hour << ":" << c.from.minute << ":"
        << c.from.second << " to " << c.to.month << "/" << c.to.day << " " << c.to.hour << ":"
        << c.to.minute << ":" << c.to.second << (c.leap ? " leap" : "");
  }
}

// A forwarding partner's sessions, worked out by hand: the time from each
// connection line to its disconnection line, and the bytes of the messages
// between them.
TEST(ForwardingSessions, TimeBytesAndThroughput) {
  run_state state;
  sample_settings(state.config);
  state.config.port_names[4] = "IDDEN";
  scan_text_log(state, join_lines({
      // 1: 90 s across midnight, 1000 + 500 bytes and a refusal.
      "122223590007CB QA9BBS-0",
      "122223590507MW 1B F:QA9BBS T:ALL@WW [1000] S:News",
      "122300000507M> 2 V:QA9BBS [500]",
      "122300001007MN B:3_QA1BBS V:QA9BBS",
      "122300003007XD",
      // After the disconnection the channel's station is still QA9BBS for
      // the report's tables, but the session is over: no session bytes.
      "122300010007MW 4B F:QA9BBS T:ALL@WW [7000] S:Late",
      "122300010107XD",  // a second disconnection ends nothing
      // 2: only refusals, 40 s: a session of no bytes.
      "122301000007CB QA9BBS",
      "122301001007MN B:5_QA1BBS V:QA9BBS",
      "122301002007MN B:6_QA1BBS V:QA9BBS",
      "122301004012XB",  // another channel's disconnection
      "122301004007XB",
      // 3: a user's session, no forwarding: not a forwarding session.
      "122302000007CB QA9BBS",
      "122302000507MR 7",
      "122302010007XB",
      // 4: cut short by another connection on the channel: never timed.
      "122303000007CB QA9BBS",
      "122303000507MF 8 V:QA9BBS [900]",
      "122303010007CB QA9BBS",
      // 5: 20 s into the new year, 300 bytes.
      "123123595007CB QA9BBS",
      "123123595507MF 9 V:QA9BBS [300]",
      "010100001007XB",
      // 6: a connection on the hidden port 4 ends the open session unseen,
      // and the hidden station's disconnection ends nothing.
      "010101000007CB QA9BBS",
      "010101000507M> 10 V:QA9BBS [50]",
      "010101001007CD QZ1HID",
      "010101002007XB",
      // 7: the partner on port A as well: a station of its own.
      "010102000008CA QA9BBS",
      "010102000108MW 11P F:QA9BBS T:QA1ABC@QA1BBS [64] S:Hi",
      "010102001008XD",
      // 8: another station on channel 7 hands on what the channel held,
      // and the partner comes back on channel 9: 30 s, 100 bytes.
      "010103000007CA QA1ABC",
      "010104000009CB QA9BBS",
      "010104000509MW 12B F:QA9BBS T:ALL@WW [100] S:x",
      "010104003009XD",
  }));
  const forward_sessions partner = sessions_of_station(state, "QA9BBS", 2);
  EXPECT_EQ(partner.sessions, 4);  // 1, 2, 5 and 8
  EXPECT_EQ(partner.seconds, 90 + 40 + 20 + 30);
  EXPECT_EQ(partner.bytes, 1000 + 500 + 300 + 100);
  const forward_sessions on_port_a = sessions_of_station(state, "QA9BBS", 1);
  EXPECT_EQ(on_port_a.sessions, 1);
  EXPECT_EQ(on_port_a.seconds, 10);
  EXPECT_EQ(on_port_a.bytes, 64);

  std::vector<forwarding_partner> partners = forwarding_partners(state);
  ASSERT_EQ(partners.size(), 2u);
  EXPECT_EQ(partners[0].record->port, 1);
  EXPECT_EQ(partners[1].record->port, 2);
  int64_t hundredths = 0;
  ASSERT_TRUE(partners[1].bytes_per_second(hundredths));
  EXPECT_EQ(hundredths, 1056);  // 1900 bytes in 180 s
  ASSERT_TRUE(partners[0].bytes_per_second(hundredths));
  EXPECT_EQ(hundredths, 640);
  // The partner's messages are the report's, sessions or not.
  EXPECT_EQ(partners[1].record->received_bytes, 1000 + 7000 + 100);
  EXPECT_EQ(partners[1].record->sent_bytes, 500 + 900 + 300 + 50);
}

TEST(ForwardingSessions, OfTheSampleLog) {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, read_file(MORVEK_SAMPLE_LOG));
  // QA9BBS connects at 10:34:07 and is disconnected at 10:34:27 (MW 24,
  // 42 and 40 bytes, M> 24, 45 and 23), then from 10:35:45 to 10:35:49
  // (MW 24): 222 bytes in 24 seconds.
  const forward_sessions partner = sessions_of_station(state, "QA9BBS", 2);
  EXPECT_EQ(partner.sessions, 2);
  EXPECT_EQ(partner.seconds, 24);
  EXPECT_EQ(partner.bytes, 222);
  // Nobody else forwarded.
  for (std::size_t i = 0; i < state.tables.user_list.size(); ++i) {
    const bool partner = state.tables.user_list[i].callsign == "QA9BBS";
    EXPECT_EQ(sessions_of(state.detail, i).sessions, partner ? 2 : 0) << i;
  }
  const station_detail_reader reader(state.detail, state.tables);
  for (std::size_t i = 0; i < state.tables.user_list.size(); ++i) {
    EXPECT_EQ(reader.sessions(i).seconds, sessions_of(state.detail, i).seconds) << i;
    EXPECT_EQ(reader.sessions(i).bytes, sessions_of(state.detail, i).bytes) << i;
    EXPECT_EQ(reader.commands(i).counts,
              station_commands_of(state.detail, state.tables, i).counts) << i;
  }
}

TEST(ForwardingSessions, DailyModeSeesOnlyYesterdaysLines) {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, join_lines({
      "122123500007CB QA9BBS-0",  // the day before: not counted
      "122200001007MW 1B F:QA9BBS T:ALL@WW [100] S:x",
      "122200002007XD",           // no session of the period to end
      "122210000007CB QA9BBS-0",
      "122210000107MW 2B F:QA9BBS T:ALL@WW [100] S:x",
      "122210000507XD",
      "122310000007CB QA9BBS-0",  // the day after
      "122310000107MW 3B F:QA9BBS T:ALL@WW [100] S:x",
      "122310000507XD",
  }), "1222");
  const forward_sessions partner = sessions_of_station(state, "QA9BBS", 2);
  EXPECT_EQ(partner.sessions, 1);
  EXPECT_EQ(partner.seconds, 5);
  EXPECT_EQ(partner.bytes, 100);
}

// What one line of a station counts, by its code.
TEST(StationCommands, KindOfEachCode) {
  const int none = -1;
  const struct {
    const char* line;  // after the station's connection on channel 5
    int kind;
  } cases[] = {
      {"MR 12", static_cast<int>(command_kind::read)},
      {"ML", static_cast<int>(command_kind::list)},
      {"MLM", static_cast<int>(command_kind::list)},
      {"MLB", static_cast<int>(command_kind::list)},
      {"MS 1P F:QA1ABC T:QA2XY@ [5] S:x", static_cast<int>(command_kind::send)},
      {"MK 1", static_cast<int>(command_kind::kill)},
      {"MA 1", static_cast<int>(command_kind::kill)},
      {"YD A.BIN", static_cast<int>(command_kind::download)},
      {"DGET README.TXT", static_cast<int>(command_kind::download)},
      {"DBGET X.BIN", static_cast<int>(command_kind::download)},
      {"DXG1 X.BIN", static_cast<int>(command_kind::download)},
      {"DX1K X.BIN", static_cast<int>(command_kind::download)},
      {"DZGET X.BIN", static_cast<int>(command_kind::download)},
      {"YU UPLOAD.TXT", static_cast<int>(command_kind::upload)},
      {"DPUT X.TXT", static_cast<int>(command_kind::upload)},
      {"DBPUT X.BIN", static_cast<int>(command_kind::upload)},
      {"DXPUT X.BIN", static_cast<int>(command_kind::upload)},
      {"DDIR", static_cast<int>(command_kind::file_server)},
      {"DCD YAPP", static_cast<int>(command_kind::file_server)},
      {"DTYPE README.TXT", static_cast<int>(command_kind::file_server)},
      {"DLIST", static_cast<int>(command_kind::file_server)},
      {"DXG X.BIN", static_cast<int>(command_kind::file_server)},  // 3 characters: no download
      {"DX PG\\ECHO QA1ABC 3", static_cast<int>(command_kind::pg)},
      {"DX PG\\NOTCONFIGURED", static_cast<int>(command_kind::pg)},
      {"DX hello", static_cast<int>(command_kind::other)},
      {"M< 1B F:QA1ABC T:ALL@WW [5] S:x", static_cast<int>(command_kind::forward)},
      {"M> 1 V:QA9BBS [5]", static_cast<int>(command_kind::forward)},
      {"MF 1 V:QA9BBS [5]", static_cast<int>(command_kind::forward)},
      {"MW 1B F:QA9BBS T:ALL@WW [5] S:x", static_cast<int>(command_kind::forward)},
      {"MX 1B F:QA9BBS T:ALL@WW [5] S:x", static_cast<int>(command_kind::forward)},
      {"MN B:1_QA1BBS V:QA9BBS", static_cast<int>(command_kind::forward)},
      {"MJ 1", static_cast<int>(command_kind::forward)},
      {"MH 1", static_cast<int>(command_kind::forward)},
      {"MSYS OK", static_cast<int>(command_kind::other)},
      {"MQ 1", static_cast<int>(command_kind::other)},
      {"YW", static_cast<int>(command_kind::other)},
      {"YDX A.BIN", static_cast<int>(command_kind::other)},
      // No command of the station: the BBS's own lines, connections and
      // disconnections.
      {"SI *** BBS Initialize", none},
      {"SC 102 QB3Q", none},
      {"XB", none},
      {"CA QA1ABC-0", none},
      {"QZ something", none},
  };
  for (const auto& c : cases) {
    run_state state;
    sample_settings(state.config);
    scan_text_log(state, join_lines({"122210000005CB QA2XY-0", std::string("122210000105") + c.line}));
    const station_commands station = commands_of_station(state, "QA2XY", 2);
    for (int kind = 0; kind < command_kind_count; ++kind)
      EXPECT_EQ(station.counts[static_cast<std::size_t>(kind)], kind == c.kind ? 1 : 0)
          << c.line << ": " << command_kind_names[kind];
  }
}

TEST(StationCommands, BelongToTheStationOfTheChannel) {
  run_state state;
  sample_settings(state.config);
  state.config.port_names[4] = "idden";
  scan_text_log(state, join_lines({
      "122210000001MR 1",            // nobody connected on channel 1 yet
      "122210010001CA QA1ABC-0",
      "122210020001MR 1",
      "122210030001XB",
      "122210040001MK 1",            // after the disconnection: still QA1ABC's, as in the report
      "122210050002CA qa1abc",       // the same station in lower case, on another channel
      "122210060002DDIR",
      "122210070001CD QZ1HID",       // a hidden port leaves channel 1 to QA1ABC
      "122210080001MR 2",
      "122210090001CB QA1ABC-3",     // the same callsign on port B: another record
      "122210100001MR 3",
      "122210110001CA",              // a connection that names nobody
      "122210120001MR 4",
      "1222101300-1MR 5",            // a channel without an entry
  }));
  const station_commands a = commands_of_station(state, "QA1ABC", 1);
  EXPECT_EQ(a.count(command_kind::read), 2);
  EXPECT_EQ(a.count(command_kind::kill), 1);
  EXPECT_EQ(a.count(command_kind::file_server), 1);
  const station_commands b = commands_of_station(state, "qa1abc", 2);
  EXPECT_EQ(b.count(command_kind::read), 1);
  // Only what the tables do not count makes a row: QA1ABC's DDIR, still
  // with channel 2.
  EXPECT_TRUE(state.detail.stations.empty());
  // The same stations as the report's tables, all their commands.
  ASSERT_EQ(state.tables.user_list.size(), 2u);
  const std::vector<station_commands> all = all_station_commands(state.detail, state.tables);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].counts, a.counts);
  EXPECT_EQ(all[1].counts, b.counts);
}

TEST(StationCommands, ManyStationsKeepTheirOwnCounts) {
  // More stations than the scan's cache of entries remembers at once, 40
  // channels taken in turn: each connection hands what the channel's lines
  // did to the station before.
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    const std::string call = "Q" + std::to_string(100000 + i).substr(1);
    const int channel = i % 40;
    char head[16];
    std::snprintf(head, sizeof head, "1222%02d%02d00%02d", 8 + i / 600, (i / 10) % 60, channel);
    lines.push_back(std::string(head) + "C" + static_cast<char>('A' + i % 3) + " " + call);
    for (int k = 0; k <= i % 4; ++k) lines.push_back(std::string(head) + "DDIR");
    lines.push_back(std::string(head) + "MR 1");
  }
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, join_lines(lines));
  ASSERT_EQ(state.tables.user_list.size(), 3000u);
  // The last station of each channel has its counts there still.
  EXPECT_EQ(state.detail.stations.size(), 3000u - 40u);
  const std::vector<station_commands> all = all_station_commands(state.detail, state.tables);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(all[static_cast<std::size_t>(i)].count(command_kind::file_server), 1 + i % 4) << i;
    EXPECT_EQ(all[static_cast<std::size_t>(i)].count(command_kind::read), 1) << i;
    const std::string call = "Q" + std::to_string(100000 + i).substr(1);
    EXPECT_EQ(commands_of_station(state, call.c_str(), 1 + i % 3).counts,
              all[static_cast<std::size_t>(i)].counts) << call;
  }
  // Read one record at a time, in any order, through the reader: the same,
  // the last stations of the channels with what their channels hold.
  const station_detail_reader reader(state.detail, state.tables);
  for (std::size_t i = all.size(); i-- > 0;) {
    EXPECT_EQ(reader.commands(i).counts, all[i].counts) << i;
    const forward_sessions plain = sessions_of(state.detail, i), read = reader.sessions(i);
    EXPECT_EQ(read.sessions, plain.sessions) << i;
    EXPECT_EQ(read.seconds, plain.seconds) << i;
    EXPECT_EQ(read.bytes, plain.bytes) << i;
  }
}

std::vector<int32_t> hours_with(std::initializer_list<std::pair<int, int32_t>> counts) {
  std::vector<int32_t> hours(diary_hours, 0);
  for (const auto& [hour, count] : counts) hours[static_cast<std::size_t>(hour)] = count;
  return hours;
}

std::vector<int32_t> as_vector(const std::array<int32_t, diary_hours>& hours) {
  return std::vector<int32_t>(hours.begin(), hours.end());
}

TEST(Diary, OfADay) {
  run_state state;
  sample_settings(state.config);
  state.config.port_names[4] = "IDDEN";
  scan_text_log(state, join_lines({
      "122123000001CA QA1ABC",  // the day before
      "122200000001CA QA1ABC",
      "122200590002C@ CONSOL",  // the keyboard counts too
      "122200590003CB QA9BBS",
      "122200590003MW 1B F:QA9BBS T:ALL@WW [10] S:x",
      "122200590003MX 2B F:QA9BBS T:ALL@WW [10] S:x",
      "122201000003M< 3B F:QA9BBS T:ALL@WW [10] S:x",
      "122201000003M> 4 V:QA9BBS [10]",
      "122201000003MF 5 V:QA9BBS [10]",
      "122201000003MN B:6_QA1BBS V:QA9BBS",  // refused: not sent or received
      "122223590004CD QZ1HID",  // hidden port: not counted
      "122223590005CZ QZ1ZZZ",  // no port: not counted
      "122223590006CI QZ2ZZZ",  // port 9
      "122312000001CA QA1ABC",  // the day after
  }), "1222");
  const std::vector<const diary_day*> days = diary_days(state.detail);
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days[0]->month, 12);
  EXPECT_EQ(days[0]->day, 22);
  EXPECT_EQ(as_vector(days[0]->connections), hours_with({{0, 3}, {23, 1}}));
  EXPECT_EQ(as_vector(days[0]->forward_received), hours_with({{0, 2}, {1, 1}}));
  EXPECT_EQ(as_vector(days[0]->forward_sent), hours_with({{1, 2}}));
  // The hours add up to the report's connections by hour.
  for (int hour = 0; hour < diary_hours; ++hour) {
    int32_t all_ports = 0;
    for (int32_t count : state.totals.hourly_connections[static_cast<std::size_t>(hour)])
      all_ports += count;
    EXPECT_EQ(days[0]->connections[static_cast<std::size_t>(hour)], all_ports) << hour;
  }
}

TEST(Diary, OfAWeekIntoTheNewYear) {
  run_state state;
  sample_settings(state.config);
  // Sunday 28 December to Saturday 3 January, one line out of order, and
  // lines whose date is no date.
  scan_text_log(state, join_lines({
      "122808000001CA QA1ABC",
      "122808300001CA QA1ABC",
      "122921000001CA QA1ABC",
      "010107000001CA QA1ABC",
      "123123590001CA QA1ABC",  // the BBS's clock went back
      "010107000001MW 1B F:QA9BBS T:ALL@WW [10] S:x",
      "010223000001M> 2 V:QA9BBS [10]",
      "010312000001CA QA1ABC",
      "133112000001CA QA1ABC",  // month 13
      "010012000001CA QA1ABC",  // day 0
      "013212000001CA QA1ABC",  // day 32
  }), "", "27");
  const std::vector<const diary_day*> days = diary_days(state.detail);
  std::vector<std::string> shown;
  for (const diary_day* day : days) {
    int64_t connections = 0;
    for (int32_t count : day->connections) connections += count;
    shown.push_back(std::to_string(day->day) + "/" + std::to_string(day->month) + " " +
                    std::to_string(connections));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"28/12 2", "29/12 1", "31/12 1", "1/1 1", "2/1 0",
                                             "3/1 1"}));
  EXPECT_EQ(as_vector(days[0]->connections), hours_with({{8, 2}}));
  EXPECT_EQ(as_vector(days[3]->forward_received), hours_with({{7, 1}}));
  EXPECT_EQ(as_vector(days[4]->forward_sent), hours_with({{23, 1}}));
  // The report counts the undated connections all the same.
  EXPECT_EQ(state.totals.port_connections[1], 9);
}

TEST(Diary, OfTheFirstHalfOfAYearInCalendarOrder) {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, join_lines({"030112000001CA QA1ABC", "022812000001CA QA1ABC",
                                   "010112000001CA QA1ABC"}), "", "27");
  std::vector<int32_t> months;
  for (const diary_day* day : diary_days(state.detail)) months.push_back(day->month);
  EXPECT_EQ(months, (std::vector<int32_t>{1, 2, 3}));
}

}  // namespace
}  // namespace morvek
