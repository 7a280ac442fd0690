// The tables after a day's log: a realistic mix of connections, messages of
// every kind, YAPP transfers, file-server downloads and PG uses, on several
// ports and channels, with the odd lines a real log holds.
#include <gtest/gtest.h>

#include <string>

#include "console/test_console.h"
#include "edge/clock.h"
#include "scan/log_line.h"
#include "tables/downloads.h"
#include "tables/pg_usage.h"
#include "tables/table_dump.h"
#include "tables/user_stats.h"
#include "test_support.h"

namespace morvek {
namespace {

// The day's log (22 December). Line numbers are those of the comments in
// the call sequence below.
const char fixture_log[] =
    "122107590000SI *** BBS Initialize\n"                                   //  1 another day
    "122208000000SI *** BBS Initialize\n"                                   //  2
    "122208000000SA *** BBS Online (7.0.11)\n"                              //  3
    "122208010002CA QA1SYS-0\n"                                             //  4
    "122208050002XB\n"                                                      //  5
    "122208100003CA QA1ABC-0\n"                                             //  6
    "122208110003MS 101P F:QA1ABC T:QA2XY@ [50] S:Hello Bob\n"              //  7
    "122208120003MS 102B F:QA1ABC T:ALL@WW [45] S:Antenna party\n"          //  8
    "122208130003MR 101\n"                                                  //  9
    "122208140003MQ 101\n"                                                  // 10
    "122208350003XB\n"                                                      // 11
    "122208400006CB QA2XY-0\n"                                              // 12
    "122208410006MLM\n"                                                     // 13
    "122208420006MS 106P F:QA2XY T:QA1ABC@ [18] S:Re: Hello Bob\n"          // 14
    "122208430006MK 101\n"                                                  // 15
    "122208440006MA 106\n"                                                  // 16
    "122208450006XB\n"                                                      // 17
    "122209000007CB QA9BBS-0\n"                                             // 18
    "122209010007MW 107B F:QA9BBS T:DX@WW [24] S:DX news from far away\n"   // 19
    "122209020007MW 108P F:QA8ZZ T:QA2XY@ [42] S:Greetings via forward\n"   // 20
    "122209030007MX 109A F:QA8ZZ T:QA2XY@ [12] S:Ack\n"                     // 21
    "122209040007M> 104 V:QA9BBS [24]\n"                                    // 22
    "122209050007MN B:102_QA1BBS V:QA9BBS\n"                                // 23
    "122209060007MF 102 V:QA9BBS [45]\n"                                    // 24
    "122209070007MJ B:103_QA1BBS V:QA9BBS\n"                                // 25
    "122209080007MH 105 V:QA9BBS\n"                                         // 26
    "122209200007XD\n"                                                      // 27
    "122209300003CB qa1abc-0\n"                                             // 28
    "122209310003M< 111B F:qa1abc T:ALL@WW [300] S:Lower case call\n"       // 29
    "122209320003XB\n"                                                      // 30
    "122210000006CB QA4RST-1\n"                                             // 31
    "122210010006YU UPLOAD.TXT\n"                                           // 32
    "122210020006YD C:\\FBB\\YAPP\\SAMPLE.BIN\n"                            // 33
    "122210030006YD /var/fbb/yapp/sample.bin\n"                             // 34
    "122210040006YD SAMPLE.BIN\n"                                           // 35
    "122210050006YD A.ZIP\n"                                                // 36
    "122210100006XB\n"                                                      // 37
    "122210200002CA QA1SYS-0\n"                                             // 38
    "122210210002DGET README.TXT\n"                                         // 39
    "122210220002DXG1 C:\\FBB\\BIN\\TOOLS.ZIP\n"                            // 40
    "122210230002DX PG\\ECHO hello\n"                                       // 41
    "122210240002DX PG\\echo\n"                                             // 42
    "122210250002DX PG\\NOTHERE\n"                                          // 43
    "122210260002DX PG\\METEOROLOGY\n"                                      // 44
    "122210400002XT\n"                                                      // 45
    "122210410051CA QA5RX-0\n"                                              // 46 channel 51
    "122210420051XB\n"                                                      // 47
    "122210430052CA QZ9ZZZ-0\n"                                             // 48 channel 52
    "122210440010CC QA5RX-0\n"                                              // 49
    "122210450010YD REPORT.ZIP\n"                                           // 50
    "122210460010DGET report.zip\n"                                         // 51
    "122210500010XB\n"                                                      // 52
    "122211000000C@ CONSOL\n"                                               // 53
    "122211010000MR 106\n"                                                  // 54
    "122211030000XB\n"                                                      // 55
    "1222113000-1CA QA7NEG-0\n"                                             // 56 channel -1
    "1222113100-1YD FILES.LST\n"                                            // 57
    "122211400009YD NOTES.TXT\n"                                            // 58 nobody on 9
    "122211500002CA QA1SYS-0\n"                                             // 59
    "122211510002MS 112P F:QA1SYS T:QB3Q@ [100] S:CP QA1SYS: Antenna party\n"  // 60
    "122211520002XB\n"                                                      // 61
    "122212000000SQ *** BBS Quit   (7.0.11)\n";                             // 62

// Worked out by hand from the log: stamps are 12 x 43200 + 22 x 1440 plus
// the minutes of the day (08:01 is 550561).
const char expected_tables[] =
    "user_list\n"
    "  [QA1SYS] 1: connections=3 written_count=1 written_bytes=100 last_connect=550790"
    " connect_minutes=26\n"
    "  [QA1ABC] 1: connections=1 written_count=2 read_count=1 written_bytes=95"
    " last_connect=550570 connect_minutes=25\n"
    "  [QA2XY ] 2: connections=1 written_count=1 killed_count=2 written_bytes=18"
    " last_connect=550600 connect_minutes=5\n"
    "  [QA9BBS] 2: connections=1 sent_count=2 received_count=3 received_bytes=78"
    " sent_bytes=69 duplicates=1 rejected=1 held=1 acks=1 bulletins=1 privates=1"
    " last_connect=550620 connect_minutes=20\n"
    "  [qa1abc] 2: connections=1 received_count=1 received_bytes=300 bulletins=1"
    " last_connect=550650 connect_minutes=2\n"
    "  [QA4RST] 2: connections=1 yapp_uploads=1 yapp_downloads=4 last_connect=550680"
    " connect_minutes=10\n"
    "  [QA5RX ] 1: connections=1 last_connect=550721 connect_minutes=1\n"
    "  [QA5RX ] 3: connections=1 yapp_downloads=1 last_connect=550724 connect_minutes=6\n"
    "  [CONSOL] 0: connections=1 read_count=1 last_connect=550740 connect_minutes=3\n"
    "over_limit_calls\n"
    "  [QA4RST]\n"
    "download_list\n"
    "  [QA4RST] [SAMPLE.BIN  ] 3\n"
    "  [QA1SYS] [README.TXT  ] 1\n"
    "  [QA1SYS] [TOOLS.ZIP   ] 1\n"
    "  [QA5RX ] [REPORT.ZIP  ] 2\n"
    "file_list\n"
    "  [SAMPLE.BIN  ] 3\n"
    "  [README.TXT  ] 1\n"
    "  [TOOLS.ZIP   ] 1\n"
    "  [REPORT.ZIP  ] 2\n"
    "  [FILES.LST   ] 1\n"
    "  [NOTES.TXT   ] 1\n"
    "pg_list 2\n"
    "  [ECHO    ] 2\n"
    "  [METEOROL] 1\n";

// Both tests take their settings from here, so that the hand-written calls and the line handler
// can be held to the same expected_tables.
void configure(settings& config) {
  // The limit check lets a station pass while yapp_downloads <= attempt_limit, so with 2 it is the
  // third counted download that enters a callsign in over_limit_calls. QA4RST makes four and is
  // listed; QA5RX makes one and is not.
  config.attempt_limit = 2;
  config.pg_names[0] = "ECHO";
  // Eight characters, the width of the names in the dumped pg_list; the log's PG\METEOROLOGY is
  // expected to count under this shorter name.
  config.pg_names[1] = "METEOROL";
}

// The calls that the scan makes for the log above, one group per line,
// with the size and class its message parser finds.
class CallSequence {
 public:
  CallSequence() { configure(config_); }

  // The same 30-day-month stamp as in expected_tables: 12 * 43200 + 22 * 1440 = 550080 for the
  // day, so 08:01 gives 550080 + 481 = 550561. The minute stays set until the next at(), and calls
  // that follow on the same line share it.
  void at(int hour, int minute) { minute_ = 12 * 43200 + 22 * 1440 + hour * 60 + minute; }
  // For events without size or class. The blank class clears all three flags, so nothing is left
  // over from the message before. A kind of 'c', 'b', 'U' or 'D' reads neither value when it is
  // counted.
  void station(std::string_view entry, char kind) { message(entry, kind, 0, ' '); }
  // The entry is the callsign padded to six characters, a blank and the port, so "QA2XY  2" needs
  // its two blanks. One class character sets at most one of the three flags, which is what the
  // class counting in add_event relies on.
  void message(std::string_view entry, char kind, int32_t size, char message_class) {
    message_.message_size = size;
    message_.ack_flag = message_class == 'A';
    message_.bulletin_flag = message_class == 'B';
    message_.private_flag = message_class == 'P';
    // This overload works without a user_entry_cache: each counted event finds its record through
    // user_index, and a station's first event appends a new one to user_list.
    update_user_stats(tables_, config_, message_, minute_, entry, kind, size);
  }
  // Feeds the file tables only. The station's own yapp_downloads counter moves through a separate
  // 'D' event, so a YD line needs both calls, while a DGET or DX line needs this one alone. The
  // rest of the line keeps its leading blank, as it stands after the command in the log.
  void download(std::string_view rest, std::string_view entry) {
    record_download(tables_, rest, entry);
  }
  void pg_use(std::string_view rest) { record_pg_use(tables_, config_, rest); }

  const statistics_tables& tables() const { return tables_; }

 private:
  statistics_tables tables_;
  settings config_;
  // One object reused for the whole sequence; message() sets its size and all three flags anew
  // before each event.
  message_details message_;
  int32_t minute_ = 0;
};

TEST(TablesAfterTheScan, CallSequenceOfTheFixtureLog) {
  CallSequence s;
  // The first event of a station makes its record with connections already at 1, so this 'c' is
  // not counted a second time.
  s.at(8, 1); s.station("QA1SYS 1", 'c');                    //  4
  // Adds 550565 - 550561 = 4 minutes. With the 20 and 2 minutes of its later connections, QA1SYS
  // ends at connect_minutes=26.
  s.at(8, 5); s.station("QA1SYS 1", 'b');                    //  5
  s.at(8, 10); s.station("QA1ABC 1", 'c');                   //  6
  s.at(8, 11); s.message("QA1ABC 1", 'S', 50, 'P');          //  7
  // Written messages add to the count and the bytes (50 + 45 = 95) but not to the class counters,
  // so QA1ABC shows no bulletins or privates in spite of the 'P' and 'B'.
  s.at(8, 12); s.message("QA1ABC 1", 'S', 45, 'B');          //  8
  s.at(8, 13); s.message("QA1ABC 1", 'R', 0, ' ');           //  9
  // Q is not a counted kind: update_user_stats returns before it looks for the record, and no
  // counter may change.
  s.at(8, 14); s.message("QA1ABC 1", 'Q', 0, ' ');           // 10
  s.at(8, 35); s.station("QA1ABC 1", 'b');                   // 11
  s.at(8, 40); s.station("QA2XY  2", 'c');                   // 12
  s.at(8, 42); s.message("QA2XY  2", 'S', 18, 'P');          // 14
  // K and A both add to killed_count, which gives QA2XY its 2.
  s.at(8, 43); s.message("QA2XY  2", 'K', 0, ' ');           // 15
  s.at(8, 44); s.message("QA2XY  2", 'A', 0, ' ');           // 16
  s.at(8, 45); s.station("QA2XY  2", 'b');                   // 17
  s.at(9, 0); s.station("QA9BBS 2", 'c');                    // 18
  s.at(9, 1); s.message("QA9BBS 2", 'W', 24, 'B');           // 19
  s.at(9, 2); s.message("QA9BBS 2", 'W', 42, 'P');           // 20
  s.at(9, 3); s.message("QA9BBS 2", 'X', 12, 'A');           // 21
  // The sent side, '>' and 'F': 24 + 45 = 69 bytes in 2 messages, with no class counted.
  s.at(9, 4); s.message("QA9BBS 2", '>', 24, ' ');           // 22
  // N, J and H have counters of their own (duplicates, rejected, held) and leave the received and
  // sent totals alone.
  s.at(9, 5); s.message("QA9BBS 2", 'N', 0, ' ');            // 23
  s.at(9, 6); s.message("QA9BBS 2", 'F', 45, ' ');           // 24
  s.at(9, 7); s.message("QA9BBS 2", 'J', 0, ' ');            // 25
  s.at(9, 8); s.message("QA9BBS 2", 'H', 0, ' ');            // 26
  s.at(9, 20); s.station("QA9BBS 2", 'b');                   // 27
  // Port 2 sets this record apart from that of QA1ABC on port 1. The record keeps the callsign as
  // spelt by the event that made it, hence the lower case in the dump.
  s.at(9, 30); s.station("qa1abc 2", 'c');                   // 28
  s.at(9, 31); s.message("qa1abc 2", '<', 300, 'B');         // 29
  s.at(9, 32); s.station("qa1abc 2", 'b');                   // 30
  s.at(10, 0); s.station("QA4RST 2", 'c');                   // 31
  s.at(10, 1); s.station("QA4RST 2", 'U');                   // 32
  // Three spellings of one file, with backslashes, with slashes and bare, must end in a single
  // SAMPLE.BIN row with a count of 3: the directory and the case do not matter.
  s.at(10, 2); s.download(" C:\\FBB\\YAPP\\SAMPLE.BIN", "QA4RST 2");  // 33
  s.station("QA4RST 2", 'D');
  s.at(10, 3); s.download(" /var/fbb/yapp/sample.bin", "QA4RST 2");   // 34
  s.station("QA4RST 2", 'D');
  s.at(10, 4); s.download(" SAMPLE.BIN", "QA4RST 2");                  // 35
  // The third 'D' brings yapp_downloads to 3, past the limit of 2, and QA4RST takes the first free
  // slot of over_limit_calls. The fourth finds the callsign in over_limit_index and adds no second
  // slot.
  s.station("QA4RST 2", 'D');
  // A.ZIP is expected in neither download_list nor file_list, yet the 'D' below still counts, so
  // QA4RST has 4 downloads but only 3 in the file tables.
  s.at(10, 5); s.download(" A.ZIP", "QA4RST 2");                       // 36
  s.station("QA4RST 2", 'D');
  s.at(10, 10); s.station("QA4RST 2", 'b');                  // 37
  s.at(10, 20); s.station("QA1SYS 1", 'c');                  // 38
  // No 'D' follows the DGET and DX downloads: QA1SYS gets rows in download_list but no
  // yapp_downloads.
  s.download(" README.TXT", "QA1SYS 1");                     // 39
  s.download(" C:\\FBB\\BIN\\TOOLS.ZIP", "QA1SYS 1");        // 40
  // Both spellings count for ECHO, whatever the case or the text after the name, which makes 2.
  // NOTHERE is not among the configured names and leaves no row.
  s.pg_use(" PG\\ECHO hello");                               // 41
  s.pg_use(" PG\\echo");                                     // 42
  s.pg_use(" PG\\NOTHERE");                                  // 43
  s.pg_use(" PG\\METEOROLOGY");                              // 44
  s.at(10, 40); s.station("QA1SYS 1", 'b');                  // 45
  s.at(10, 41); s.station("QA5RX  1", 'c');                  // 46
  s.at(10, 42); s.station("QA5RX  1", 'b');                  // 47
  // The same callsign on another port is another record: QA5RX appears once for port 1 and once
  // for port 3.
  s.at(10, 44); s.station("QA5RX  3", 'c');                  // 49
  s.at(10, 45); s.download(" REPORT.ZIP", "QA5RX  3");       // 50
  s.station("QA5RX  3", 'D');
  // Joins the REPORT.ZIP row of the line before, for a count of 2, while yapp_downloads stays at
  // 1.
  s.at(10, 46); s.download(" report.zip", "QA5RX  3");       // 51
  s.at(10, 50); s.station("QA5RX  3", 'b');                  // 52
  s.at(11, 0); s.station("CONSOL 0", 'c');                   // 53
  s.at(11, 1); s.message("CONSOL 0", 'R', 0, ' ');           // 54
  s.at(11, 3); s.station("CONSOL 0", 'b');                   // 55
  // A channel without a station: no user record may come of it, neither from the connection nor
  // from the 'D' events below. The files still count, but in file_list alone, so FILES.LST and
  // NOTES.TXT are missing from download_list.
  s.at(11, 30); s.station("", 'c');                          // 56
  s.at(11, 31); s.download(" FILES.LST", "");                // 57
  s.station("", 'D');
  s.at(11, 40); s.download(" NOTES.TXT", "");                // 58
  s.station("", 'D');
  s.at(11, 50); s.station("QA1SYS 1", 'c');                  // 59
  s.at(11, 51); s.message("QA1SYS 1", 'S', 100, 'P');        // 60
  s.at(11, 52); s.station("QA1SYS 1", 'b');                  // 61
  // The dump is compared as one text, so the order of the rows counts too: user_list grows at its
  // end, in the order of each station's first event.
  EXPECT_EQ(dump_tables(s.tables()), expected_tables);
}

// The same log through the real line handler: the scan must make exactly
// the calls written out above.
TEST(TablesAfterTheScan, FixtureLogThroughTheLineHandler) {
  // Midnight UTC, the start of the day after the log's.
  fixed_clock clock(1797984000);  // 23 December 2026
  run_state state;
  configure(state.config);
  state.options.yesterday_mmdd = "1222";
  state.options.yesterday_yy = "26";
  test_console screen;
  table_events events(state);
  log_line_handler handler(state, screen, clock, events);
  std::string_view log = fixture_log;
  while (!log.empty()) {
    // Each line of fixture_log, the last one included, must end in a newline. Without it end would
    // be npos, end + 1 would wrap to 0, and the loop would never finish.
    std::size_t end = log.find('\n');
    handler.handle_log_line(log.substr(0, end));
    log.remove_prefix(end + 1);
  }
  EXPECT_EQ(dump_tables(state.tables), expected_tables);
  EXPECT_EQ(state.totals.lines_counted, 60);  // not the other day's, not channel 52
}

}  // namespace
}  // namespace morvek
