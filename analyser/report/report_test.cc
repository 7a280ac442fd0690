/*
 * Checks the activity report against states filled in by hand, with no log scanned. Each test
 * starts from daily_state, a period without events, sets the counters or table records it is
 * about, and has the report made. The tests of the text look at the string from
 * activity_report_text; those built on ReportFile go through write_activity_report and look at the
 * file left on disk, or at the message and detail of the fatal_error thrown.
 */
#include "report/report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "errors.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Gives the counter of letter `k` by reference, so that a test can assign to it. The counters
// start at first_kind, which is taken off to get the slot: a character before it would index
// outside the array.
int32_t& kind(run_state& state, char k) {
  return state.totals.kind_counts[static_cast<std::size_t>(k - activity_totals::first_kind)];
}

// The period word is set here because the report only prints it; in a real run it is chosen before
// the report is made. All counters stay at their defaults, so a test sees just the lines its own
// changes bring in.
run_state daily_state() {
  run_state state;
  state.options.period_word = "giornaliero";
  state.config.bbs_callsign = "QZ9ZZZ";
  state.scan.scan_start = "21/12/26 ore: 00.05";
  state.scan.scan_end = "21/12/26 ore: 23.50";
  return state;
}

// Counts are padded on the right, to 4 columns for messages and 8 for bytes, so the blanks after
// each 0 belong to the expected text. The resets are printed without padding.
const char no_events_report[] =
    "Morvek v3.9i\n"
    "\nRapporto giornaliero attivita' QZ9ZZZ Packet BBS\n"
    "dal 21/12/26 ore: 00.05 al 21/12/26 ore: 23.50\n\n"
    "   Partenze BBS ( reset )      ==> 0\n\n"
    "   Messaggi letti              ==> 0   \n"
    "   Messaggi scritti            ==> 0    0        bytes\n"
    "   Messaggi Cancellati         ==> 0   \n\n"
    "   Connessioni totali          ==> 0   \n\n";

TEST(ActivityReport, NoEvents) {
  run_state state = daily_state();
  EXPECT_EQ(activity_report_text(state), no_events_report);
}

// The counters from uploads_bin to kind X take the values 1 to 16 in turn, so two of them swapped
// in the report would show. Three lines are sums: K 1 + A 2 = 3, keyboard 2 + port 5's 3 = 5, W 15
// + X 16 = 31.
TEST(ActivityReport, EveryTotalsLine) {
  run_state state = daily_state();
  state.options.period_word = "settimanale";
  state.scan.scan_start = "15/12/26 ore: 00.01";
  state.scan.scan_end = "21/12/26 ore: 23.59";
  activity_totals& t = state.totals;
  t.resets = 2;
  kind(state, 'R') = 3;
  kind(state, 'S') = 4;
  t.written_total_bytes = 1234;
  kind(state, 'K') = 1;
  kind(state, 'A') = 2;
  t.port_connections[0] = 2;
  t.port_connections[5] = 3;
  t.uploads_bin = 1;
  t.uploads_txt = 2;
  t.uploads_yapp = 3;
  t.uploads_modem = 4;
  t.downloads_bin = 5;
  t.downloads_txt = 6;
  t.downloads_modem = 7;
  t.downloads_yapp = 8;  // no file records: no download section
  kind(state, 'J') = 9;
  kind(state, 'H') = 10;
  kind(state, '>') = 11;
  t.pms_out_bytes = 111;
  kind(state, '<') = 12;
  t.pms_in_bytes = 222;
  kind(state, 'N') = 13;
  kind(state, 'F') = 14;
  t.fwd_out_bytes = 333;
  kind(state, 'W') = 15;
  kind(state, 'X') = 16;
  t.fwd_in_bytes = 444;
  const std::string totals =
      "Morvek v3.9i\n"
      "\nRapporto settimanale attivita' QZ9ZZZ Packet BBS\n"
      "dal 15/12/26 ore: 00.01 al 21/12/26 ore: 23.59\n\n"
      "   Partenze BBS ( reset )      ==> 2\n\n"
      "   Messaggi letti              ==> 3   \n"
      "   Messaggi scritti            ==> " "4   " " " "1234    " " bytes\n"
      "   Messaggi Cancellati         ==> 3   \n\n"  // K + A
      "   Connessioni tastiera        ==> 2   \n"
      "   Connessioni totali          ==> 5   \n\n"  // the keyboard included
      "   Upload ricevuti     [ Bin ] ==> 1   \n"
      "   Upload ricevuti     [ Txt ] ==> 2   \n"
      "   Upload ricevuti     [Yapp ] ==> 3   \n"
      "   Upload ricevuti     [Modem] ==> 4   \n"
      "   Download effettuati [ Bin ] ==> 5   \n"
      "   Download effettuati [ Txt ] ==> 6   \n"
      "   Download effettuati [Modem] ==> 7   \n"
      "   Download effettuati [Yapp ] ==> 8   \n\n"
      "\xff  Messaggi in remoto [Rej. ]  ==> 9   \n"
      "\xff  Messaggi in remoto [Hold ]  ==> 10  \n"
      "\n   Messaggi inviati   [ Pms ]  ==> " "11  " " " "111     " " bytes\n"
      "   Messaggi ricevuti  [ Pms ]  ==> " "12  " " " "222     " " bytes\n"
      "\n   Messaggi doppi     [ Fwd ]  ==> 13  \n"
      "   Messaggi inviati   [ Fwd ]  ==> " "14  " " " "333     " " bytes\n"
      "   Messaggi ricevuti  [ Fwd ]  ==> " "31  " " " "444     " " bytes\n"  // W + X
      // then the section of port 5, the only radio port with connections
      "\n\n                       Elenco connessioni porta:   ???? \n";
  std::string out = activity_report_text(state);
  // Only the start of the report is compared, up to the heading of port 5; the rest of that
  // section is not looked at here.
  EXPECT_EQ(out.substr(0, totals.size()), totals);
  // The search starts past the expected text, so the heading of port 5 is skipped and a second one
  // would be found.
  EXPECT_EQ(out.find("Elenco connessioni porta", totals.size()), std::string::npos);
  EXPECT_EQ(out.find("Statistica prelievi"), std::string::npos);
}

// Each case changes a fresh state through `set`, then names a text the report must hold, one it
// must not hold, or both. Values below 0 tell the two kinds of test apart: -1 hides a line tested
// "above 0" and shows one tested "not zero".
TEST(ActivityReport, WhenLinesAreWritten) {
  struct {
    const char* what;
    std::function<void(run_state&)> set;
    const char* present;  // nullptr: nothing to look for
    const char* absent;
  } cases[] = {
      {"keyboard only", [](run_state& s) { s.totals.port_connections[0] = 3; },
       "   Connessioni tastiera        ==> 3   \n   Connessioni totali          ==> 3   \n\n",
       "Elenco connessioni"},
      // Counters tested "above 0" and counters tested "not zero".
      {"bin upload below 0", [](run_state& s) { s.totals.uploads_bin = -1; }, nullptr,
       "[ Bin ]"},
      {"txt download below 0", [](run_state& s) { s.totals.downloads_txt = -1; }, nullptr,
       "[ Txt ]"},
      {"yapp download below 0", [](run_state& s) { s.totals.downloads_yapp = -1; }, nullptr,
       "[Yapp ]"},
      {"modem upload below 0", [](run_state& s) { s.totals.uploads_modem = -1; },
       "   Upload ricevuti     [Modem] ==> -1  \n", nullptr},
      {"modem download below 0", [](run_state& s) { s.totals.downloads_modem = -2; },
       "   Download effettuati [Modem] ==> -2  \n", nullptr},
      {"rejected below 0", [](run_state& s) { kind(s, 'J') = -1; },
       "\xff  Messaggi in remoto [Rej. ]  ==> -1  \n", nullptr},
      {"held with a blank prefix",
       [](run_state& s) {
         s.config.line_prefix = ' ';
         kind(s, 'H') = 1;
       },
       "\n   Messaggi in remoto [Hold ]  ==> 1   \n", "\xff"},
      {"forward X without W", [](run_state& s) { kind(s, 'X') = 2; }, nullptr,
       "ricevuti  [ Fwd ]"},
      {"forward W and X",
       [](run_state& s) {
         kind(s, 'W') = 1;
         kind(s, 'X') = 2;
         s.totals.fwd_in_bytes = 50;
       },
       "   Messaggi ricevuti  [ Fwd ]  ==> 3    50       bytes\n", nullptr},
      {"other downloads without YAPP",
       [](run_state& s) {
         s.totals.downloads_bin = 1;
         s.totals.downloads_txt = 1;
         s.totals.downloads_modem = 1;
         // The table does hold a file, so it is the YAPP count, still 0, that keeps the section
         // out.
         s.tables.file_list = {{"README.TXT  ", 3}};
       },
       "[Modem] ==> 1   \n", "Statistica prelievi"},
      {"programs used but none counted",
       [](run_state& s) { s.tables.pg_list = {{"ECHO    ", 1}}; }, nullptr,
       "Statistica uso"},
  };
  for (const auto& c : cases) {
    run_state state = daily_state();
    c.set(state);
    std::string out = activity_report_text(state);
    // A null pointer must not reach find, which reads its argument as a C string.
    if (c.present) {
      EXPECT_NE(out.find(c.present), std::string::npos) << c.what << "\n" << out;
    }
    if (c.absent) {
      EXPECT_EQ(out.find(c.absent), std::string::npos) << c.what << "\n" << out;
    }
  }
}

TEST(ActivityReport, SectionsInOrder) {
  run_state state = daily_state();
  state.config.port_names = {"KEYB", "P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"};
  // The slot is the port number. Port 2 has 0 connections although a station is recorded on it
  // below, and 0 leaves its section out.
  state.totals.port_connections = {4, 1, 0, 2, 0, 0, 0, 0, 0, 0};
  state.tables.user_list = {station("QA1SYS", 0, 4), station("QA1ABC", 3, 2),
                            station("QB3Q  ", 2, 1), station("QA2XY ", 1, 1)};
  state.totals.downloads_yapp = 1;
  state.tables.file_list = {{"SAMPLE.BIN  ", 1}};
  // The report tests pg_count, not the list: with records but a count of 0 the section would not
  // come.
  state.tables.pg_count = 1;
  state.tables.pg_list = {{"ECHO    ", 1}};
  state.tables.download_list = {{"QA2XY ", "SAMPLE.BIN  ", 1}};
  state.tables.over_limit_calls[99] = "QA2XY ";  // the last slot is looked at too
  std::string out = activity_report_text(state);

  std::size_t port1 = out.find("porta: P1\n");
  std::size_t port3 = out.find("porta: P3\n");
  std::size_t files = out.find("Statistica prelievi file:");
  std::size_t programs = out.find("Statistica uso programmi PG:");
  std::size_t attempts = out.find("Elenco utenti che hanno superato 10 tentativi");
  // find returns npos, the largest value, for a missing text, so a section missing before the last
  // fails the comparison where it stands on the left. The last one never does, hence its own check
  // against npos.
  EXPECT_LT(port1, port3);
  EXPECT_LT(port3, files);
  EXPECT_LT(files, programs);
  EXPECT_LT(programs, attempts);
  EXPECT_NE(attempts, std::string::npos);
  EXPECT_EQ(out.find("porta: KEYB"), std::string::npos);
  EXPECT_EQ(out.find("porta: P2"), std::string::npos);  // a station but no connections
  // In a report this small the attempts list is written with a copy of state.output on another
  // thread; the mark shows here only because the copy is put back afterwards.
  EXPECT_TRUE(state.output.attempts_heading_written);
}

// Gives each test a scratch directory and an eventless state whose report goes there. failure()
// and detail() each write the report anew, so a test that asks for both makes two attempts, and
// the conditions for failing must hold at both.
class ReportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    state = daily_state();
    state.config.report_file = path("REPORT.TXT");
  }
  std::string path(const std::string& name) const { return scratch_.path(name); }
  static std::string contents(const std::string& p) { return read_file(p); }
  std::size_t entries() const { return scratch_.entries(); }
  std::string failure() { return caught().what(); }
  // The line on standard error.
  std::string detail() { return caught().detail(); }
  fatal_error caught() {
    try {
      write_activity_report(state);
    } catch (const fatal_error& error) {
      return error;
    }
    // Reached when the report was written after all: the text matches no expected message, so the
    // caller's comparison fails.
    return fatal_error("no failure");
  }
  scratch_directory scratch_{"report_test"};
  // Refers into scratch_, which must stay declared before it, as members are initialized in the
  // order of declaration.
  const fs::path& dir_ = scratch_.path();
  run_state state;
};

TEST_F(ReportFile, ReplacesTheEarlierReport) {
  // Longer than the new report, so any remains of the old text would show. The stream is a
  // temporary, closed at the end of the statement, before the report is written.
  std::ofstream(state.config.report_file, std::ios::binary) << std::string(5000, 'x');
  write_activity_report(state);
  EXPECT_EQ(contents(state.config.report_file), no_events_report);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ReportFile, CannotBeOpened) {
  state.config.report_file = path("missing/REPORT.TXT");
  EXPECT_EQ(failure(), "\nNon riesco ad aprire " + path("missing/REPORT.TXT") + "\n\a");
  EXPECT_EQ(detail(), "cannot create a file in " + path("missing") + ": No such file or directory");
  // An empty path is refused before any file is created, so the detail speaks of the configuration
  // and not of a system error.
  state.config.report_file = "";
  EXPECT_EQ(failure(), "\nNon riesco ad aprire \n\a");
  EXPECT_EQ(detail(), "the configuration names no report file (its fifth line)");
  state.config.report_file = dir_.string();
  EXPECT_EQ(failure(), "\nNon riesco ad aprire " + dir_.string() + "\n\a");
  EXPECT_EQ(detail(), "cannot replace " + dir_.string() + ": Is a directory");
}

// Every write to /dev/full fails for lack of space. The message is that of a failed write, not of
// a failed opening, and the link must still be a link, not replaced by a file.
TEST_F(ReportFile, WriteErrors) {
  device_link full(dir_, "/dev/full");
  state.config.report_file = full.link();
  EXPECT_EQ(failure(), "\nErrore nella scrittura del file " + full.link() + "\n\a");
  EXPECT_EQ(detail(), "writing /dev/full: No space left on device");
  EXPECT_TRUE(fs::is_symlink(full.link()));
}

TEST_F(ReportFile, FullDiskKeepsTheEarlierReport) {
  // A file size limit stands in for a full file system: writes past it fail.
  const std::string earlier = "the report of the day before\n";
  std::ofstream(state.config.report_file, std::ios::binary) << earlier;
  std::string message;
  {
    file_size_limit full(100);  // the report is longer
    // Without the limit the report would be written and replace the earlier one, so the test stops
    // here.
    ASSERT_TRUE(full.ok());
    message = failure();
  }

  EXPECT_EQ(message, "\nErrore nella scrittura del file " + state.config.report_file + "\n\a");
  // The new text goes to a file beside the report and takes its place only once complete, so a
  // failed write leaves the earlier one whole.
  EXPECT_EQ(contents(state.config.report_file), earlier);
  {
    // detail() writes the report once more and needs a limit of its own, the first having ended
    // with its block.
    file_size_limit full(100);
    EXPECT_EQ(detail(), "writing " + state.config.report_file + ": File too large");
  }
  EXPECT_EQ(entries(), 1u);  // no temporary file left behind
}

}  // namespace
}  // namespace morvek
