/*
 * Checks the text that write_user_message puts into a file, the ways of finding a station's
 * records, and the replacing of placeholders in titles. The fixture's tests fill the tables of a
 * run_state, write to a scratch file and compare its whole contents with an expected text, so one
 * blank more or less in a report row fails. The count of port blocks is read back from the same
 * state, because it carries over from one message to the next. The lookup tests take the plain
 * walk of find_station as the reference and hold the indexed ways to it.
 */
#include "messages/user_message.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "errors.h"
#include "messages/directives.h"
#include "test_support.h"

namespace morvek {

using edge::clock_source;

namespace {

namespace fs = std::filesystem;

// Expected texts are written with '|' for the box character.
std::string boxed(std::string text, char box) {
  // Replaces every '|', so a text passed here cannot hold one that is meant literally.
  std::replace(text.begin(), text.end(), '|', box);
  return text;
}

// GoogleTest makes a new fixture object for each test, so tables, settings and the count of port
// blocks start afresh and no test depends on another.
class UserMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    state_.config.bbs_callsign = "QZ9ZZZ";
    state_.config.port_names[1] = "VHF";
    state_.config.port_names[3] = "UHF";
    // With '|' itself as the box character, the expected texts can be compared as they are
    // written, without boxed().
    state_.config.box_char = '|';
    state_.scan.scan_start = "20/06/98 ore: 00.01";
    state_.scan.scan_end = "20/06/98 ore: 23.58";
    state_.options.period_word = "giornaliero";
  }
  std::string path(const std::string& name) const { return scratch_.path(name); }
  static std::string contents(const std::string& p) { return read_file(p); }

  // A station seen on ports 3, 0 and 1 (in that order, the port 1 record in
  // lower case), among other stations, with nine downloads.
  void busy_station() {
    auto& users = state_.tables.user_list;
    users.push_back(station("QZ1AA ", 1));
    user_record r3 = station("AB1CD ", 3);
    r3.connections = 2;
    r3.sent_count = 1;
    r3.sent_bytes = 1200;
    r3.duplicates = 1;
    r3.held = 2;
    r3.received_count = 3;
    r3.received_bytes = 4500;
    r3.bulletins = 2;
    r3.acks = 1;
    r3.written_count = 1;
    r3.written_bytes = 800;
    r3.read_count = 4;
    r3.killed_count = 1;
    r3.yapp_downloads = 9;
    r3.connect_minutes = 25;
    users.push_back(r3);
    // Port 0 must stay out of the message. Its 5 connections and 7 sent messages differ from the
    // other records' numbers, so they would show up if a block were made for it.
    user_record r0 = station("AB1CD ", 0);
    r0.connections = 5;
    r0.sent_count = 7;
    users.push_back(r0);
    users.push_back(station("QZ1AA ", 3));
    users.push_back(station("ab1cd ", 1));
    auto& downloads = state_.tables.download_list;
    for (int i = 1; i <= 9; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "FILE%d.ZIP   ", i);
      // The first record is in lower case and must still count for the station. The fourth has 2
      // attempts, so nine files give 8 * 1 + 2 = 10 attempts in the closing line.
      downloads.push_back({i == 1 ? "ab1cd " : "AB1CD ", name, i == 4 ? 2 : 1});
      // A record of another station in the middle of the run: the walk must step over it and go on
      // collecting.
      if (i == 2) downloads.push_back({"QZ1AA ", "OTHER.TXT   ", 3});
    }
  }

  // Members are initialised in the order of their declaration, and dir_ is bound through scratch_,
  // so scratch_ has to stay in front of it.
  scratch_directory scratch_{"user_message_test"};
  const fs::path& dir_ = scratch_.path();
  run_state state_;
};

const char report_head[] =
    "\n\n                       Morvek v3.9i\n"
    "                  Rapporto connessioni su QZ9ZZZ Packet BBS\n"
    "               dal 20/06/98 ore: 00.01, al 20/06/98 ore: 23.58\n";

// Port 1 comes first although its record was added last, and port 0 has no block. Each heading
// shows the callsign as that port's record holds it, so the two blocks differ in letter case.
const char busy_blocks[] =
    // port 1, the record held in lower case
    "|\n|\n|         Statistica forward e messaggi per ab1cd  porta: VHF\n"
    "|\n|    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
    "|    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
    "|    Scritti      : 0           0 byte   READ: 0    KILL: 0     YU: 0\n"
    "|    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n|"
    // port 3
    "|\n|\n|         Statistica forward e messaggi per AB1CD  porta: UHF\n"
    "|\n|    Inviati a te : 1        1200 byte  DOPPI: 1     REJ: 0   HOLD: 2\n"
    "|    Ricevuti da  : 3        4500 byte  BULLS: 2    PRIV: 0    ACK: 1\n"
    "|    Scritti      : 1         800 byte   READ: 4    KILL: 1     YU: 0\n"
    "|    Minuti  CNX  : 25             Numero CNX: 2     BPS: 28    YD: 9\n|";

// Nine files fill two rows of four and leave one in the third, where the box character follows
// directly instead of a new row. The heading has the lower-case callsign even when the message is
// asked for as "AB1CD ", so it comes from the records and not from the argument.
const char busy_downloads[] =
    "|\n|    File prelevati da ab1cd :\n| "
    " FILE1.ZIP    > 1   FILE2.ZIP    > 1   FILE3.ZIP    > 1   FILE4.ZIP    > 2  \n| "
    " FILE5.ZIP    > 1   FILE6.ZIP    > 1   FILE7.ZIP    > 1   FILE8.ZIP    > 1  \n| "
    " FILE9.ZIP    > 1  |\n"
    "|    Numero file prelevati: 9,    Tentativi download: 10\n|";

TEST_F(UserMessage, MessageFormListsPortsInOrderAndDownloadsInRowsOfFour) {
  busy_station();
  std::string mail = path("MAIL.IN");
  // The temporary stream is closed at the end of this statement, so its bytes are in the file
  // before the message is appended.
  std::ofstream(mail, std::ios::binary) << "earlier\n";
  write_user_message(state_, mail, "AB1CD ", "Stat personale", false);
  EXPECT_EQ(contents(mail), std::string("earlier\n") + "\n#\nSP AB1CD  < QZ9ZZZ\nStat personale" +
                                report_head + busy_blocks + busy_downloads + "\n/EX\n#\n");
  // Three records match the callsign, but the one on port 0 makes no block and is not counted.
  EXPECT_EQ(state_.output.port_blocks_written, 2);
}

TEST_F(UserMessage, LogFormHasNoMessageFrame) {
  busy_station();
  std::string log = path("AB1CD.LOG");
  write_user_message(state_, log, "ab1cd ", "", true);
  EXPECT_EQ(contents(log), std::string(report_head) + busy_blocks + busy_downloads);
}

TEST_F(UserMessage, StationWithoutDownloadsEndsOnALoneBox) {
  user_record r = station("QZ9ZZ ", 2);
  r.connect_minutes = 99999;
  // The product is 7999920000, beyond 32 bits, hence the LL. The expected row holds all its digits
  // and simply grows longer than the rows with small numbers.
  r.received_bytes = 80000LL * 99999;  // 10000 bps: past the estimate's range
  r.received_count = 32767;
  state_.tables.user_list.push_back(r);
  state_.config.port_names[2] = "HF";
  std::string mail = path("MAIL.IN");
  write_user_message(state_, mail, "QZ9ZZ ", "t", false);
  EXPECT_EQ(contents(mail),
            std::string("\n#\nSP QZ9ZZ  < QZ9ZZZ\nt") + report_head +
                "|\n|\n|         Statistica forward e messaggi per QZ9ZZ  porta: HF\n"
                "|\n|    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
                "|    Ricevuti da  : 32767 7999920000 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
                "|    Scritti      : 0           0 byte   READ: 0    KILL: 0     YU: 0\n"
                "|    Minuti  CNX  : 99999          Numero CNX: 1     BPS: 0     YD: 0\n|"
                "\n/EX\n#\n");
}

// A port 0 record and a download are not enough for a message: without a block for ports 1 to 9
// the download list is left out too.
TEST_F(UserMessage, NothingForAStationWithoutPortsOneToNine) {
  state_.tables.user_list.push_back(station("AB1CD ", 0));
  state_.tables.download_list.push_back({"AB1CD ", "FILE1.ZIP   ", 1});
  std::string mail = path("MAIL.IN");
  std::string log = path("AB1CD.LOG");
  write_user_message(state_, mail, "AB1CD ", "t", false);
  write_user_message(state_, log, "AB1CD ", "", true);
  write_user_message(state_, log, "NOBODY", "", true);
  EXPECT_TRUE(fs::exists(mail));  // opened for the message, which had nothing
  EXPECT_EQ(fs::file_size(mail), 0u);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(state_.output.port_blocks_written, 0);
  // An earlier file is left as it was.
  std::ofstream(log, std::ios::binary) << "old";
  // The log exists this time, so it must not be removed as one created by the call itself would
  // be.
  write_user_message(state_, log, "AB1CD ", "", true);
  EXPECT_EQ(contents(log), "old");
}

TEST_F(UserMessage, CallsignsMatchWholeFieldsIgnoringCase) {
  state_.tables.user_list.push_back(station("qz9zz ", 1));
  // Differs from the callsign asked for in the sixth byte alone, where that one has its blank. A
  // comparison that trimmed the field or matched a prefix would find this record as well.
  state_.tables.user_list.push_back(station("QZ9ZZA", 1));
  station_records found = find_station(state_.tables, "QZ9ZZ ");
  ASSERT_EQ(found.users.size(), 1u);
  EXPECT_EQ(found.users[0]->callsign, "qz9zz ");
  // The blanks take part: a field without them matches nothing.
  EXPECT_TRUE(find_station(state_.tables, "QZ9ZZ").users.empty());
  station_index index(state_.tables);
  EXPECT_EQ(index.find("QZ9ZZ ").users, found.users);
  EXPECT_TRUE(index.find("QZ9ZZ").users.empty());
}

TEST_F(UserMessage, LogModeWritesOneBannerForTheRun) {
  state_.config.user_log_mode = log_mode::log;
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  state_.tables.user_list.push_back(station("AB1CD ", 2));
  state_.tables.user_list.push_back(station("QZ1AA ", 1));
  std::string report = path("REPORT.TXT");
  std::ofstream(report, std::ios::binary) << "report\n";
  write_user_message(state_, report, "AB1CD ", "", true);
  // The count stands at 2 after the first call, so this message gets no banner and its block
  // follows the earlier ones directly.
  write_user_message(state_, report, "QZ1AA ", "", true);
  // The blank after \xb5 also ends the hex escape; an 'A' right behind it would be read as a
  // further hex digit.
  std::string rule = "\xd5" + std::string(28, '\xcd') + "\xb5 Autotest Users \xc6" +
                     std::string(29, '\xcd') + "\xb8";
  auto block = [](const char* call, const char* port) {
    return std::string("|\n|\n|         Statistica forward e messaggi per ") + call +
           " porta: " + port + "\n" +
           "|\n|    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
           "|    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
           "|    Scritti      : 0           0 byte   READ: 0    KILL: 0     YU: 0\n"
           "|    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n|";
  };
  // Port 2 has no name in the fixture, so its block shows the question marks in place of one.
  EXPECT_EQ(contents(report), "report\n|\n|\n|\n|" + rule + block("AB1CD ", "VHF") +
                                  block("AB1CD ", "  ???? ") + block("QZ1AA ", "VHF"));
  EXPECT_EQ(state_.output.port_blocks_written, 3);
}

TEST_F(UserMessage, BoxByteFFStartsEveryLine) {
  // Where char is signed this byte has the value -1, the same number as EOF in common C libraries,
  // yet it must be written like any other box character.
  state_.config.box_char = '\xff';
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  state_.tables.download_list.push_back({"AB1CD ", "FILE1.ZIP   ", 1});
  std::string log = path("AB1CD.LOG");
  write_user_message(state_, log, "AB1CD ", "", true);
  std::string expected = boxed(
      "|\n|\n|         Statistica forward e messaggi per AB1CD  porta: VHF\n"
      "|\n|    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
      "|    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
      "|    Scritti      : 0           0 byte   READ: 0    KILL: 0     YU: 0\n"
      "|    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n|"
      "|\n|    File prelevati da AB1CD :\n|  FILE1.ZIP    > 1  |\n"
      "|    Numero file prelevati: 1,    Tentativi download: 1\n|",
      '\xff');
  EXPECT_EQ(contents(log), report_head + expected);
}

TEST_F(UserMessage, FailuresReportTheFileAndKeepItsEarlierBytes) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  // Three ways to fail: a directory that does not exist, a path that is itself a directory, and a
  // Linux device that can be opened but refuses every write for lack of space.
  for (std::string target : {path("missing/MAIL.IN"), dir_.string(), std::string("/dev/full")}) {
    try {
      write_user_message(state_, target, "AB1CD ", "t", false);
      // Reached when nothing was thrown. It records the failure without ending the test, so the
      // remaining targets are still tried.
      ADD_FAILURE() << target;
    } catch (const fatal_error& e) {
      EXPECT_EQ(e.what(), write_error_message(target));
    }
  }
  // Even with nothing to write, a file that cannot be created is reported.
  EXPECT_THROW(write_user_message(state_, path("missing/X.LOG"), "NOBODY", "", true),
               fatal_error);
  // Failed messages must not raise the count, or a later one in LOG mode would take the banner as
  // already written.
  EXPECT_EQ(state_.output.port_blocks_written, 0);
}

TEST(ExpandTitle, Placeholders) {
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  run_state state;
  state.config.bbs_callsign = "QZ9ZZZ";
  state.options.period_word = "giornaliero";
  const fixed_clock noon(898430400);         // 1998-06-21 12:00 UTC
  // Summer time in this zone is two hours ahead of UTC, which makes it 01:30 on the next day. A
  // date taken in UTC would give 21/06/1998.
  const fixed_clock late_evening(898471800);  // 1998-06-21 23:30 UTC: the 22nd in Rome
  // In "$$C$C$" the first '$' is followed by another '$', which names no placeholder, so it stays;
  // both "$C" are then replaced and the last '$' stays as well. Lower-case "$c" is not a
  // placeholder either.
  struct {
    const char* title;
    bool personal;
    const clock_source& clock;
    const char* expanded;
  } cases[] = {
      {"$V $G del $D", false, noon, "Morvek v3.9i giornaliero del 21/06/1998"},
      {"$D", true, late_evening, "22/06/1998"},
      {"Log $T $C", true, noon, "Log personale QZ9ZZZ"},
      {"Log $T", false, noon, "Log completo"},
      {"$c $X 10$ end$", false, noon, "$c $X 10$ end$"},
      {"$$C$C$", false, noon, "$QZ9ZZZQZ9ZZZ$"},
      {"", false, noon, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(expand_title(state, c.title, c.personal, c.clock), c.expanded) << c.title;
  }
  // The word is read from the state at each call, so a change shows in the next title.
  state.options.period_word = "settimanale";
  EXPECT_EQ(expand_title(state, "$G", false, noon), "settimanale");
  // A placeholder behind 200 other characters must still be replaced, and nothing may be cut off.
  std::string long_title(200, 'x');
  EXPECT_EQ(expand_title(state, long_title + "$C", false, noon), long_title + "QZ9ZZZ");
}

// The index of all stations, the one walk for many stations, and the
// shared index with the stations found ahead (those asked for and others)
// find what a walk of the tables finds for each, also where a station's
// download records stand one after another, where its callsign comes in
// both cases, is long, or holds a NUL, and where one is asked for twice.
TEST(StationIndex, FindsWhatAWalkFinds) {
  statistics_tables tables;
  // The last callsign needs its length given, as the constructor would otherwise stop at the NUL
  // and make it "QA". The two long ones have 12 bytes, past the 8 that the index packs into a
  // number.
  const std::string calls[] = {"QA1ABC", "qa1abc",       "QB2   ",       "QC3X  ",
                               "qc3x  ", "LONGCALLSIGN", "longcallsign", std::string("QA\0BC ", 6)};
  // Each spelling gets five records, spread through the list. Two spellings that differ in case
  // make one station, so QA1ABC has ten.
  for (int i = 0; i < 40; ++i) {
    user_record user;
    user.callsign = calls[i % 8];
    user.port = i % 3;
    tables.user_list.push_back(user);
  }
  // The first hundred come in runs: records 0, 1 and 2 all go to calls[0]. After that neighbours
  // mostly differ: record 100 goes to calls[(33 + 0) % 8], which is calls[1], and record 101 to
  // calls[2].
  for (int i = 0; i < 200; ++i)
    tables.download_list.push_back(download_record{
        calls[i < 100 ? (i / 3) % 8 : (i / 3 + i % 2) % 8], "FILE" + std::to_string(i), 1});
  station_index index(tables);
  const std::string asked[] = {
      "QA1ABC", "QB2   ", "qc3x  ", "QZ9ZZZ", "QB2", "LongCallsign", std::string("qa\0bc ", 6),
      "A"};
  for (const std::string& call : asked) {
    station_records walked = find_station(tables, call);
    const station_records& indexed = index.find(call);
    // The lists hold pointers into the same tables, so equality means the very same records in the
    // same order, not just equal contents.
    EXPECT_EQ(indexed.users, walked.users) << call;
    EXPECT_EQ(indexed.downloads, walked.downloads) << call;
  }
  // The last two ask again for stations already in the list, one of them in the other case. Each
  // position needs its full result, not just the first that names the station.
  const std::vector<std::string_view> many = {asked[0], asked[1], asked[2], asked[3], asked[4],
                                              asked[5], asked[6], asked[7], "qa1abc", "QB2   "};
  const std::vector<station_records> found = find_stations(tables, many);
  ASSERT_EQ(found.size(), many.size());
  for (std::size_t i = 0; i < many.size(); ++i) {
    station_records walked = find_station(tables, many[i]);
    EXPECT_EQ(found[i].users, walked.users) << many[i];
    EXPECT_EQ(found[i].downloads, walked.downloads) << many[i];
  }
  // Found ahead for some; the others, asked for later, build the index.
  shared_station_index shared;
  // The fourth callsign has no records, so a station found to be empty is among those found ahead.
  // The four left out are asked for at the end of the loop below.
  shared.find_ahead(tables, {many.begin(), many.begin() + 4});
  for (const std::string& call : asked) {
    station_records walked = find_station(tables, call);
    const station_records& from_shared = shared.find(tables, call);
    EXPECT_EQ(from_shared.users, walked.users) << call;
    EXPECT_EQ(from_shared.downloads, walked.downloads) << call;
  }
}

}  // namespace
}  // namespace morvek
