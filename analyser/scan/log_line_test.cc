/*
 * Feeds log lines to the decoder and to the line handler, and checks what comes out: the decoded
 * fields, the calls made to the tables, the totals, the scan state and the screen text. Most
 * handler tests go through `scan_bench`, which holds one `run_state` shared by the handler and a
 * recorder standing in for the real tables. The recorder writes its calls as text in the order
 * they come, so a case can compare the order of events as well as their content. State carries
 * over from line to line within a bench, so the order of the lines fed is part of each case. One
 * long test compares reading in blocks with reading line by line, over a generated file.
 */
#include "scan/log_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/test_console.h"
#include "edge/text_format.h"
#include "scan/line_reader.h"
#include "scan/log_line_samples.h"
#include "test_support.h"

namespace morvek {

using edge::appendf;
using edge::strprintf;

namespace {

// Writes down every call to the tables, with the message class and the
// minute stamp that the tables would read at that moment.
class recording_events final : public scan_events {
 public:
  // Keeps a reference to the state, not a copy, so the state must outlive this object and each
  // call sees the values of that moment.
  explicit recording_events(const run_state& state) : state_(state) {}
  void update_user_stats(std::string_view entry, char kind, int32_t size) override {
    const message_details& m = state_.message;
    // The first flag set wins, in the order ack, bulletin, private; "-" means that none is set. A
    // download after a bulletin still shows "B" here, because the class stays from the last
    // message while the size passed is 0.
    std::string klass = m.ack_flag ? "A" : m.bulletin_flag ? "B" : m.private_flag ? "P" : "-";
    calls.push_back(strprintf("stats '%.*s' %c %d %s @%d", static_cast<int>(entry.size()),
                              entry.data(), kind, size, klass.c_str(),
                              state_.scan.current_minute));
  }
  // Goes into the same list as the stats calls, which is how the cases can demand that the file is
  // recorded before the station.
  void record_download(std::string_view rest, std::string_view entry) override {
    calls.push_back("download '" + std::string(rest) + "' '" + std::string(entry) + "'");
  }
  void record_pg_use(std::string_view rest) override {
    calls.push_back("pg '" + std::string(rest) + "'");
  }
  std::vector<std::string> calls;

 private:
  const run_state& state_;
};

// The counters of the totals that are not 0, as text.
std::string nonzero_totals(const activity_totals& t) {
  // Counters at 0 are left out, so one that moves when it should not appears as extra text and
  // fails the comparison. The order of the `add` calls below is the order in which the expected
  // strings must name them. The hourly connections are not part of this text.
  std::string out;
  auto add = [&out](const char* name, int64_t value) {
    if (value != 0) appendf(out, "%s%s=%lld", out.empty() ? "" : " ", name,
                            static_cast<long long>(value));
  };
  add("lines", t.lines_counted);
  for (int port = 0; port < port_count; ++port)
    add(strprintf("port%d", port).c_str(), t.port_connections[port]);
  // Walks the kinds in character order, so "kind<" and "kind>" come before the letters in the
  // expected text.
  for (char kind = activity_totals::first_kind; kind <= activity_totals::last_kind; ++kind)
    add(strprintf("kind%c", kind).c_str(), t.kind_count(kind));
  add("pms_in", t.pms_in_bytes);
  add("pms_out", t.pms_out_bytes);
  add("fwd_in", t.fwd_in_bytes);
  add("fwd_out", t.fwd_out_bytes);
  add("written", t.written_total_bytes);
  add("resets", t.resets);
  add("up_bin", t.uploads_bin);
  add("up_txt", t.uploads_txt);
  add("up_yapp", t.uploads_yapp);
  add("up_modem", t.uploads_modem);
  add("down_bin", t.downloads_bin);
  add("down_txt", t.downloads_txt);
  add("down_yapp", t.downloads_yapp);
  add("down_modem", t.downloads_modem);
  return out;
}

// A bench starts with empty tables and totals, so cases stay independent as long as each builds
// its own. `state` has to be declared before `events`, which is bound to it during construction.
struct scan_bench {
  run_state state;
  test_console screen;
  fixed_clock clock{1000};
  recording_events events{state};

  scan_bench() {
    // In daily mode only lines dated 0625 count, which is why most lines in these tests begin with
    // it. The year is kept apart because a log line carries none; it is used when the start and
    // end of the scan are shown.
    state.options.yesterday_mmdd = "0625";
    state.options.yesterday_yy = "98";
    state.config.port_names[1] = "PORTA";
    state.config.port_names[3] = "idden";  // any case
  }
  // Builds a new handler on every call, so whatever a second `feed` finds from the first one has
  // come through `state`.
  void feed(const std::vector<std::string>& lines) {
    log_line_handler handler(state, screen, clock, events);
    for (const std::string& line : lines) handler.handle_log_line(line);
  }
};

TEST(LogLineDecoding, FieldsOfALine) {
  log_fields f;
  // Six fields of two characters come first: 12, 22, 10, 33, 49, 03. The code starts at the
  // thirteenth character and runs up to the blank, and that blank stays at the head of `rest`.
  ASSERT_TRUE(decode_log_line("122210334903MS 101P F:QA1ABC T:QA2XY@ [50] S:Hello Bob", f));
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 22);
  EXPECT_EQ(f.hour, 10);
  EXPECT_EQ(f.minute, 33);
  EXPECT_EQ(f.second, 49);
  EXPECT_EQ(f.channel, 3);
  EXPECT_EQ(f.code, "MS");
  EXPECT_EQ(f.rest, " 101P F:QA1ABC T:QA2XY@ [50] S:Hello Bob");

  ASSERT_TRUE(decode_log_line(" 6 5 1 2 7 3XB", f));  // blanks before each number
  EXPECT_EQ(f.month, 6);
  EXPECT_EQ(f.second, 7);
  EXPECT_EQ(f.channel, 3);
  EXPECT_EQ(f.code, "XB");
  EXPECT_EQ(f.rest, "");

  // A sign takes one of the two characters of a field, so "-1" is a valid channel and the code
  // still starts in the same place.
  ASSERT_TRUE(decode_log_line("0625120000-1CA\tQZ9ZZZ", f));
  EXPECT_EQ(f.second, 0);
  EXPECT_EQ(f.channel, -1);
  EXPECT_EQ(f.rest, "\tQZ9ZZZ");  // the character that ends the code stays
  // "x1" is no number, which makes the seconds -1 but does not reject the line. The channel is
  // still read from its own two characters, "03".
  ASSERT_TRUE(decode_log_line("06251200x103CA QZ9ZZZ", f));  // the seconds are damaged
  EXPECT_EQ(f.second, -1);
  EXPECT_EQ(f.channel, 3);

  // Lines that stop before the code are no log lines.
  for (const char* line : {"", "   ", "0625120000", "062512000003", "0625120000 3 ", "x6251200"})
    EXPECT_FALSE(decode_log_line(line, f)) << "'" << line << "'";
}

TEST(LogLineDecoding, MinuteStampCountsEveryMonthAsThirtyDays) {
  // 6 * 43200 + 25 * 1440 + 12 * 60 = 259200 + 36000 + 720 = 295920, the "@295920" seen in the
  // dispatch cases below.
  EXPECT_EQ(minute_stamp(6, 25, 12, 0), 295920);
  // Two different days can share a stamp: 5 * 43200 + 31 * 1440 and 6 * 43200 + 1 * 1440 are both
  // 260640.
  EXPECT_EQ(minute_stamp(5, 31, 8, 15), minute_stamp(6, 1, 8, 15));
  EXPECT_EQ(minute_stamp(0, 0, 0, 0), 0);
  // -9 is the lowest number a field of two characters can hold, so this is the lowest stamp that
  // decoded fields can give.
  EXPECT_EQ(minute_stamp(-9, -9, -9, -9), -9 * 43200 - 9 * 1440 - 9 * 60 - 9);
}

// Each case gives the lines, the calls expected in order and the counters expected afterwards.
// Besides the ordinary codes, the cases fix the limits: the characters just outside a range, a
// hidden port, a missing callsign, and channels -1, 51 and 52.
TEST(LogLine, DispatchOfEachCode) {
  // The entry it leaves is 'QZ9ZZZ 1', where the 1 is the port taken from the "A" of "CA" ("@"
  // gives 0). The "-1" after the callsign is dropped.
  const std::string connect = "062512000003CA QZ9ZZZ-1";  // QZ9ZZZ on port 1, channel 3
  struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    std::string totals;
  } cases[] = {
      {"connection on port 1",
       {connect},
       {"stats 'QZ9ZZZ 1' c 0 - @295920"},
       "lines=1 port1=1"},
      {"keyboard connection, short call",
       {"062512000000C@ AB1C"},
       {"stats 'AB1C   0' c 0 - @295920"},
       "lines=1 port0=1"},
      {"connection on a port named IDDEN counts as a line only",
       {"062512000004CC QZ9ZZZ", "062512050004XC"},
       {},
       "lines=2"},
      {"connection without a callsign",
       {"062512000005CA"},
       {"stats '       1' c 0 - @295920"},
       "lines=1 port1=1"},
      {"connection code with no port character",
       {"062512000005CJ QZ9ZZZ", "062512000005C? QZ9ZZZ"},
       {},
       "lines=2"},
      {"received message: class, size, bytes",
       {connect, "062512050003M< 12345B QZ9ZZZ #1500"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' < 1500 B @295925"},
       "lines=2 port1=1 kind<=1 pms_in=1500"},
      {"message kinds and their byte totals",
       {connect, "062512010003M> 1P X #10", "062512020003MF 1P X #20", "062512030003MS 1P X #40",
        "062512040003MW 1B X #80", "062512050003MX 1A X #160", "062512060003MR 1P X #320"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' > 10 P @295921",
        "stats 'QZ9ZZZ 1' F 20 P @295922", "stats 'QZ9ZZZ 1' S 40 P @295923",
        "stats 'QZ9ZZZ 1' W 80 B @295924", "stats 'QZ9ZZZ 1' X 160 A @295925",
        "stats 'QZ9ZZZ 1' R 320 P @295926"},
       "lines=7 port1=1 kind>=1 kindF=1 kindR=1 kindS=1 kindW=1 kindX=1 pms_out=10 fwd_in=240 "
       "fwd_out=20 written=40"},
      {"MQ: counted, no bytes",
       {connect, "062512050003MQ 1B X #700"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' Q 700 B @295925"},
       "lines=2 port1=1 kindQ=1"},
      {"message kinds outside < to Y have no counter",
       {connect, "062512050003Ma 1B X #7", "062512050003MZ 1B X #7", "062512050003M; 1B X #7"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' a 7 B @295925",
        "stats 'QZ9ZZZ 1' Z 7 B @295925", "stats 'QZ9ZZZ 1' ; 7 B @295925"},
       "lines=4 port1=1"},
      {"message on a channel without a connection",
       {"062512050007MR 101"},
       {"stats '' R 0 - @295925"},
       "lines=1 kindR=1"},
      {"BBS start",
       {"062512000000SI *** BBS Initialize", "062512010000SA *** BBS Online",
        "062512020000SQ *** BBS Quit"},
       {},
       "lines=3 resets=1"},
      {"disconnections: any letter but the keyboard's and a hidden port's",
       {connect, "062512250003XB", "062512260003XZ", "062512270003X@", "062512280003XC"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' b 0 - @295945",
        "stats 'QZ9ZZZ 1' b 0 - @295946"},
       "lines=5 port1=1"},
      {"YAPP download: the file first, then the station; size 0 after a message",
       {connect, "062512050003M< 1B X #99", "062512060003YD C:\\YAPP\\REPORT.ZIP"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' < 99 B @295925",
        "download ' C:\\YAPP\\REPORT.ZIP' 'QZ9ZZZ 1'", "stats 'QZ9ZZZ 1' D 0 B @295926"},
       "lines=3 port1=1 kind<=1 pms_in=99 down_yapp=1"},
      {"YAPP upload",
       {connect, "062512060003YU UPLOAD.TXT", "062512060003YW"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' U 0 - @295926"},
       "lines=3 port1=1 up_yapp=1"},
      {"PG use only with a blank, P, G and a backslash",
       {"062512000003DX PG\\ECHO ciao", "062512000003DX\tPG\\ECHO", "062512000003DX pg\\ECHO",
        "062512000003DX PG/ECHO", "062512000003DY PG\\ECHO"},
       {"pg ' PG\\ECHO ciao'"},
       "lines=5"},
      {"long codes",
       {connect, "062512100003DBG1 A.BIN", "062512100003DBP1 B.BIN", "062512100003DBX1 C.BIN",
        "062512100003DGET README.TXT", "062512100003DPUT NEW.TXT", "062512100003DX1x MODEM1.ZIP",
        "062512100003DXGx MODEM2.ZIP", "062512100003DXPx MODEM3.ZIP", "062512100003DXQx MODEM4.ZIP",
        "062512100003DZZZ MODEM5.ZIP", "062512100003DDIR", "062512100003DTYPE NOTES.TXT"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "download ' A.BIN' 'QZ9ZZZ 1'",
        "download ' README.TXT' 'QZ9ZZZ 1'", "download ' MODEM1.ZIP' 'QZ9ZZZ 1'",
        "download ' MODEM2.ZIP' 'QZ9ZZZ 1'", "download ' MODEM5.ZIP' 'QZ9ZZZ 1'"},
       "lines=13 port1=1 up_bin=1 up_txt=1 up_modem=1 down_bin=1 down_txt=1 down_modem=3"},
      {"codes of three characters do nothing, longer ones not starting with D neither",
       {"062512100003DXG M.ZIP", "062512100003DCD YAPP", "062512100003MLM",
        "062512100003MSYS FAILED", "062512100003X", "062512100003DXG1 M.ZIP"},
       {"download ' M.ZIP' ''"},
       "lines=6 down_modem=1"},
      {"negative channel: counted, no entry",
       {"0625120000-1CA QZ9ZZZ", "0625120500-1M< 1B X #5", "0625120600-1YD FILE.ZIP"},
       {"stats '' c 0 - @295920", "stats '' < 5 B @295925", "download ' FILE.ZIP' ''",
        "stats '' D 0 B @295926"},
       "lines=3 port1=1 kind<=1 pms_in=5 down_yapp=1"},
      {"channel 51 has its entry; 52 and above are not counted",
       {"062512000051CA QZ9ZZZ", "062512010051XA", "062512000052CA AB1C", "062512000099M< 1B X #5"},
       {"stats 'QZ9ZZZ 1' c 0 - @295920", "stats 'QZ9ZZZ 1' b 0 - @295921"},
       "lines=2 port1=1"},
      {"lines of another day are not counted in daily mode",
       {"062412000003CA QZ9ZZZ", "062612000003SI", "062512000003SI"},
       {},
       "lines=1 resets=1"},
  };
  for (const auto& c : cases) {
    scan_bench bench;
    bench.feed(c.lines);
    // Compares the whole list, so a call too many, a call missing or two calls swapped all fail.
    EXPECT_EQ(bench.events.calls, c.calls) << c.what;
    // In the case of message kinds the sizes double from 10 to 320, so a sum tells which messages
    // went into it: fwd_in=240 can only be 80 from MW plus 160 from MX. The 320 of MR is in no
    // byte total.
    EXPECT_EQ(nonzero_totals(bench.state.totals), c.totals) << c.what;
  }
}

TEST(LogLine, ChannelTableKeepsTheLastConnectionOfEachChannel) {
  scan_bench bench;
  // The last line has channel -1, which has no place in the table; the checks below make sure that
  // it does not land in entry 0.
  bench.feed({"062512000003CA QZ9ZZZ-1", "062512000004CB ab1c", "062512100003CC QA1XYZ",
              "062512000051C@ QB3Q", "062512200003CB", "0625120000-1CA LOST"});
  const auto& table = bench.state.scan.channel_table;
  // The callsign is padded to six characters, then come a blank and the port: seven blanks and "2"
  // when there is no callsign. The old callsign must not survive, or later lines on the channel
  // would go to the wrong station.
  EXPECT_EQ(table[3], "       2");  // the last connection on channel 3 gave no callsign
  EXPECT_EQ(table[4], "ab1c   2");
  EXPECT_EQ(table[51], "QB3Q   0");
  EXPECT_EQ(table[0], "");
  // `connect_call` follows the last connection even when its channel has no entry in the table.
  EXPECT_EQ(bench.state.scan.connect_call, "LOST");
  // The hidden port 3 did not change channel 3 (its line counts, no more).
  EXPECT_EQ(bench.state.totals.port_connections[3], 0);
}

TEST(LogLine, CountedLinesGoOnToTheWeekInDepth) {
  run_state state;
  state.options.yesterday_mmdd = "0625";
  state.options.yesterday_yy = "98";
  state.config.port_names[3] = "idden";
  test_console screen;
  fixed_clock clock{1000};
  // The real tables take the place of the recorder here, so this test covers the way from a line
  // to the stored results.
  table_events events(state);
  log_line_handler handler(state, screen, clock, events);
  for (const char* line : {"062512000003CA QZ9ZZZ", "062412000003CA QZ9ZZZ", "062512000052CA QZ9ZZZ",
                           "062512010003DDIR", "062513020003CC QB3Q", "garbage"})
    handler.handle_log_line(line);
  // Not the other day's line, nor that of channel 52, nor the one on the
  // hidden port 3; the DDIR after the connection is the station's.
  ASSERT_EQ(state.detail.diary.size(), 1u);
  // The index is the hour of the connection. Hour 13 must stay 0, because the only line of that
  // hour came from the hidden port.
  EXPECT_EQ(state.detail.diary[0].connections[12], 1);
  EXPECT_EQ(state.detail.diary[0].connections[13], 0);
  ASSERT_EQ(state.tables.user_list.size(), 1u);
  // Station 0 is the only one in the list. DDIR moves no file and gives no transfer, yet it counts
  // here as a command of the station connected on channel 3.
  EXPECT_EQ(station_commands_of(state.detail, state.tables, 0).count(command_kind::file_server), 1);
}

// After "DB" and "DX" the third character decides between download, upload and nothing: DBXX and
// DXYZ count nothing. "DG" is enough by itself, as DG12 shows. A code of three characters such as
// DXG gives none, and so does MGET, which does not start with D.
TEST(LongCodes, WhatEachCounts) {
  const std::pair<const char*, file_transfer> cases[] = {
      {"DBGET", file_transfer::download_bin},   {"DBPUT", file_transfer::upload_bin},
      {"DBXX", file_transfer::none},            {"DGET", file_transfer::download_txt},
      {"DG12", file_transfer::download_txt},    {"DPUT", file_transfer::upload_txt},
      {"DX1K", file_transfer::download_modem},  {"DXGET", file_transfer::download_modem},
      {"DXPUT", file_transfer::upload_modem},   {"DXYZ", file_transfer::none},
      {"DZGET", file_transfer::download_modem}, {"DDIR", file_transfer::none},
      {"DTYPE", file_transfer::none},           {"DXG", file_transfer::none},
      {"DCD", file_transfer::none},             {"MGET", file_transfer::none},
  };
  for (const auto& [code, transfer] : cases) EXPECT_EQ(long_code_transfer(code), transfer) << code;
  EXPECT_TRUE(is_download(file_transfer::download_modem));
  EXPECT_FALSE(is_download(file_transfer::upload_bin));
  EXPECT_FALSE(is_download(file_transfer::none));
}

TEST(LogLine, MinuteStampOnlyFromTwoCharacterCodes) {
  scan_bench bench;
  bench.feed({"062512000003CA QZ9ZZZ", "062513000003DGET X.TXT", "062514000003MLM"});
  // The lines at 13:00 and 14:00 carry longer codes and leave the stamp at 12:00. A stats call
  // made after them would still be dated by the last line with a code of two characters.
  EXPECT_EQ(bench.state.scan.current_minute, minute_stamp(6, 25, 12, 0));
}

// Writes down every line a listener is given, with its fields.
class recording_listener final : public line_listener {
 public:
  // The marker goes into the same list as the lines, so its place among them is compared too.
  void period_set(int64_t lines_given) override {
    lines.push_back("<period after " + std::to_string(lines_given) + ">");
  }
  bool reads_lines() const override { return true; }
  // `f` may be null; such a line is written without fields, which keeps it distinct from a decoded
  // one in the comparison.
  void line_read(std::string_view line, const log_fields* f) override {
    std::string text(line);
    if (f != nullptr)
      appendf(text, " | %d %d %d %d %d %d '%.*s' '%.*s'", f->month, f->day, f->hour, f->minute,
              f->second, f->channel, static_cast<int>(f->code.size()), f->code.data(),
              static_cast<int>(f->rest.size()), f->rest.data());
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

// The lines of a file given to the handler in blocks decoded ahead (on the
// reading thread or not) or not decoded, and one by one as for_each_line
// gives them: the same events, totals, screen and lines to the listener,
// over several buffers' worth of BBS lines, damaged ones, lines with NUL
// bytes and with DOS line ends.
TEST(LogLine, BlocksDecodedAheadGiveWhatEachLineGives) {
  // The fixed seed gives the same file on every run of a build, so a failure can be repeated.
  std::mt19937 random(2612);
  std::string bytes;
  for (int i = 0; i < 40000; ++i) {
    std::string line = sample_log_line(random);
    // Two lines in forty, 2000 in all, get the date that daily mode counts; few random dates would
    // hit it. This comes before the damage, so some of these lines are damaged as well.
    if (i % 40 < 2) line.replace(0, 4, "0625");  // some of yesterday's
    if (i % 5 == 1) line = damaged(line, random);
    // The NUL has to be added as a string of length one, since a literal that begins with it would
    // be taken as empty. The text behind it shows whether a line is cut there in the same way by
    // every reader.
    if (i == 30000) line += std::string(1, '\0') + "after";
    bytes += line + (random() % 3 == 0 ? "\r\n" : "\n");
  }
  // The last line must be read though no line end follows it. It is also dated 0625, so that it
  // counts.
  bytes += "062512000003MS no line end";
  // The process number in the name keeps two runs at the same time from writing to one file.
  std::filesystem::path path = std::filesystem::temp_directory_path() /
                               ("log_line_blocks_" + std::to_string(::getpid()));
  {
    // Binary mode keeps the "\r\n" and "\n" ends as they were generated. The stream closes at the
    // end of this scope, so all the bytes are written before the first scan opens the file.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }
  struct outcome {
    std::vector<std::string> calls, lines;
    std::string totals, transcript, scan_end;
    int64_t counts_shown = 0;
  };
  // Way 0 is the reference, line by line; the others read blocks. Each call has its own bench,
  // listener and reader, so nothing passes from one way to the next.
  auto scan = [&path](int way) {
    scan_bench bench;
    recording_listener listener;
    log_line_handler handler(bench.state, bench.screen, bench.clock, bench.events);
    // Set before the period, so that the listener is told of it; its marker is one of the 40002
    // entries expected below.
    handler.set_listener(&listener);
    handler.set_period({});
    line_reader reader(path.string());
    EXPECT_TRUE(reader.is_open());
    if (way == 0) {
      reader.for_each_line(
          [&](std::string_view line, bool nul) { handler.handle_log_line(line, nul); });
    } else {
      // Way 1 is the plain block case and each later way changes one argument: 2 passes false for
      // the second, 3 gives an empty preparer so that the handler gets blocks that are not
      // decoded, and 4 passes 3 instead of 1 at the end.
      line_block_reader blocks(reader, way != 2, way == 3 ? block_preparer() : decode_block_lines,
                               way == 4 ? 3 : 1);
      while (const line_block* block = blocks.next()) handler.handle_block(*block);
    }
    // Asked after the last line, so that a scan cut short by a read error does not pass for a
    // complete one.
    EXPECT_FALSE(reader.failed());
    // The values must follow the order of the members of `outcome`. Several have the same type, so
    // two swapped by mistake would still compile.
    return outcome{bench.events.calls, listener.lines, nonzero_totals(bench.state.totals),
                   bench.screen.transcript, bench.state.scan.scan_end, bench.screen.counts_shown};
  };
  const outcome plain = scan(0);
  // Without enough events the comparisons below would hold for almost any handler.
  EXPECT_GT(plain.calls.size(), 1000u);
  // 40000 generated lines, the one without a line end and the period marker. The damages never put
  // in a "\n", so they cannot change the number of lines.
  EXPECT_EQ(plain.lines.size(), 40002u);
  for (int way : {1, 2, 3, 4}) {
    const outcome ahead = scan(way);
    // Compared inside EXPECT_TRUE, so a failure names the way but not the entry that differs.
    EXPECT_TRUE(ahead.calls == plain.calls) << "way " << way;
    EXPECT_TRUE(ahead.lines == plain.lines) << "way " << way;
    EXPECT_EQ(ahead.totals, plain.totals) << "way " << way;
    EXPECT_EQ(ahead.transcript, plain.transcript) << "way " << way;
    EXPECT_EQ(ahead.scan_end, plain.scan_end) << "way " << way;
    EXPECT_EQ(ahead.counts_shown, plain.counts_shown) << "way " << way;
  }
  // None of the checks above is an ASSERT, so the file is removed even when one of them fails.
  std::filesystem::remove(path);
}

TEST(LogLine, PeriodStartEndAndProgress) {
  scan_bench bench;
  bench.feed({"062423590003SI", "062500050003SI", "not a log line", "062523590099SI",
              "062500070003SA", "062601000003SI", "062600000003"});
  const scan_state& scan = bench.state.scan;
  // The lines of 00:05 and 00:07 count. The one of 23:59 has the right date but channel 99, so it
  // neither counts nor moves the end of the scan.
  EXPECT_EQ(bench.state.totals.lines_counted, 2);
  EXPECT_EQ(scan.scan_start, "25/06/98 ore: 00.05");
  EXPECT_EQ(scan.scan_end, "25/06/98 ore: 00.07");
  // The last decoded line decides line_mmdd; a line that stops before its
  // code is no line.
  EXPECT_EQ(scan.line_mmdd, "0626");
  // One start row, then one cursor move for each counted line.
  EXPECT_EQ(bench.screen.transcript,
            "<9,1>Start scansione: 25/06/98 ore: 00.05\n<10,1><10,1>");
  EXPECT_EQ(bench.screen.counts_shown, 2);
  EXPECT_EQ(bench.screen.last_count, 2);

  // A later pass goes on counting and writes no second start row.
  bench.feed({"062509000003SI"});
  // This `feed` has a new handler, so the count and the start of the scan must both be taken from
  // the state.
  EXPECT_EQ(bench.state.totals.lines_counted, 3);
  EXPECT_EQ(bench.state.scan.scan_start, "25/06/98 ore: 00.05");
  EXPECT_EQ(bench.state.scan.scan_end, "25/06/98 ore: 09.00");
}

TEST(LogLine, WeeklyModeCountsEveryDayAndHiddenProgressShowsNoCounter) {
  scan_bench bench;
  bench.state.options.weekly_mode = true;
  bench.state.options.hide_progress = true;
  bench.feed({"122012000003SI", "0101-1000003SI", "062512000052SI", "122112000051SA"});
  // The line with hour -1 counts, as does the one on channel 51; the one on channel 52 is left out
  // in weekly mode too.
  EXPECT_EQ(bench.state.totals.lines_counted, 3);
  // The year is always yesterday's, whatever the line.
  EXPECT_EQ(bench.state.scan.scan_start, "20/12/98 ore: 12.00");
  EXPECT_EQ(bench.state.scan.scan_end, "21/12/98 ore: 12.00");
  EXPECT_EQ(bench.screen.counts_shown, 0);
  // The cursor still moves for each of the three lines; only the number is not shown.
  EXPECT_EQ(bench.screen.transcript,
            "<9,1>Start scansione: 20/12/98 ore: 12.00\n<10,1><10,1><10,1>");
}

// A file whose lines are known to be of a year: the lines of the period's
// days count, whatever the options say, and show that year; a month and day
// that are no date of that year never count.
TEST(LogLine, APeriodOfDatesInAFileOfAKnownYear) {
  for (bool weekly : {false, true}) {
    scan_bench bench;
    bench.state.options.weekly_mode = weekly;
    log_line_handler handler(bench.state, bench.screen, bench.clock, bench.events);
    line_period period;
    period.by_date = true;
    period.year = 2028;
    // The first and last day as yyyymmdd, both included. The week crosses New Year, so each yearly
    // file holds a part of it: 31 December in 2028 and six days in 2029.
    period.days = {20281231, 20290106};
    handler.set_period(period);
    for (const char* line : {"010212000003SI",   // 2 January 2028: a year earlier
                             "123009000003SI",   // the day before the week
                             "123100050003SI",   // counts
                             "123123590003SI",   // counts
                             "123212000003SI",   // no date
                             "130112000003SI",   // no date
                             "000012000003SI",   // no date
                             "062512000003SI"})  // yesterday of the options
      handler.handle_log_line(line);
    EXPECT_EQ(bench.state.totals.lines_counted, 2) << weekly;
    EXPECT_EQ(bench.state.scan.scan_start, "31/12/28 ore: 00.05");
    EXPECT_EQ(bench.state.scan.scan_end, "31/12/28 ore: 23.59");

    // The next file, of the next year: the same week.
    period.year = 2029;
    // The same handler goes on with the new year, so the totals add up over the files. Now 1231
    // means 31 December 2029, after the week, and 0229 is no date.
    handler.set_period(period);
    for (const char* line : {"123112000003SI", "010100000003SI", "022912000003SI",
                             "010623590003SI", "010700000003SI"})
      handler.handle_log_line(line);
    // Two more: 1 January at 00:00 and 6 January at 23:59, the outer days of the week that fall in
    // this year.
    EXPECT_EQ(bench.state.totals.lines_counted, 4);
    EXPECT_EQ(bench.state.scan.scan_end, "06/01/29 ore: 23.59");
    EXPECT_EQ(bench.state.scan.line_mmdd, "0107");

    // Back to the options: yesterday, or every line, shown with yesterday's
    // year.
    handler.set_period(line_period());
    handler.handle_log_line("062512000003SI");
    handler.handle_log_line("010700000003SI");
    EXPECT_EQ(bench.state.totals.lines_counted, weekly ? 6 : 5);
    // In weekly mode the second line counts as well and moves the end on. In daily mode 0107 is
    // not yesterday, so the end stays at the first line.
    EXPECT_EQ(bench.state.scan.scan_end, weekly ? "07/01/98 ore: 00.00" : "25/06/98 ore: 12.00");
  }
  // A leap day counts in a leap year.
  scan_bench leap;
  log_line_handler handler(leap.state, leap.screen, leap.clock, leap.events);
  line_period period;
  period.by_date = true;
  period.year = 2028;
  period.days = {20280227, 20280304};
  handler.set_period(period);
  for (const char* line : {"022912000003SI", "023012000003SI", "030412000003SI"})
    handler.handle_log_line(line);
  // 29 February and 4 March, the last day, count. 20280230 lies between the two numbers as well,
  // so comparing them is not enough: the date itself has to exist.
  EXPECT_EQ(leap.state.totals.lines_counted, 2);
}

// Hour by hour, the connections counted: "hour.port=count", the keyboard's
// and those of a port named IDDEN as the port counters take them.
TEST(LogLine, ConnectionsCountedByHourAndPort) {
  scan_bench bench;
  bench.feed({"062500050003CA QZ9ZZZ",   // 00 h, port 1
              "062500590004CB QA1ABC",   // 00 h, port 2
              "062523590005CB QA1ABC",   // 23 h, port 2
              "062523000006CB QA2XY",    // 23 h, port 2
              "062512000000C@ QA1SYS",   // the keyboard
              "062512000007CC QA3ZZ",    // port 3 is IDDEN: not counted
              "062412000008CA QA4ZZ",    // another day: not counted
              "062512000052CA QA5ZZ",    // channel 52: not counted
              "062599000009CA QA6ZZ",    // hour 99: a connection, but of no hour
              "062507000010CA QA7ZZ",    // 07 h
              "062512000011XA"});
  std::string hours;
  int64_t sum = 0;
  const activity_totals& totals = bench.state.totals;
  for (int hour = 0; hour < activity_totals::hours; ++hour)
    for (int port = 0; port < port_count; ++port)
      if (int32_t count = totals.hourly_connections[hour][port]; count != 0) {
        appendf(hours, "%s%02d.%d=%d", hours.empty() ? "" : " ", hour, port, count);
        sum += count;
      }
  // An hour and port with no connection is left out, so any count in a wrong place shows as extra
  // text. "23.2=2" shows that connections on two channels add up under one port.
  EXPECT_EQ(hours, "00.1=1 00.2=1 07.1=1 12.0=1 23.2=2");
  // The port counters hold 7 and the hours 6: an hour outside the table must not be written to,
  // but the connection still counts for its port.
  EXPECT_EQ(totals.port_connections[1] + totals.port_connections[2] + totals.port_connections[0],
            sum + 1);  // all but the one of hour 99
}

TEST(ChannelEntry, EqualsTheFormattedWrite) {
  for (std::string call : {"", "Q", "QA1", "QA1A", "qa1ab", "QA1ABC"}) {
    // Ports of two and three digits and a negative one are included, since the entry must match
    // beyond the one-digit case.
    for (int port : {0, 1, 5, 9, 10, -1, 123}) {
      char expected[32];
      std::snprintf(expected, sizeof expected, "%-6s %d", call.c_str(), port);
      // Starts longer than any result here, so text left over from an earlier entry would show in
      // the comparison.
      std::string entry = "something longer that was there before";
      format_channel_entry(entry, call, port);
      EXPECT_EQ(entry, expected) << call << " " << port;
    }
  }
}

}  // namespace
}  // namespace morvek
