#include "messages/directives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include "detail/week_data.h"
#include "errors.h"
#include "history/history_page.h"
#include "history/week_history.h"
#include "page/html_page.h"
#include "test_support.h"

namespace morvek {
namespace {

// The copy of the report line by line, as it was made before whole runs of
// lines went at once.
std::string report_lines_one_by_one(std::string_view report, bool show_marked) {
  std::string out;
  while (!report.empty()) {
    std::string_view::size_type end = report.find('\n');
    bool ended = end != std::string_view::npos;
    std::string_view line = report.substr(0, ended ? end : report.size());
    report.remove_prefix(ended ? end + 1 : report.size());
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!show_marked && !line.empty() && line.front() == '\xff') continue;
    out.append(line);
    if (ended) out += '\n';
  }
  return out;
}

// Reports of random lines (plain, marked, with a CR before the end or
// inside, with a 0xFF inside, empty, a last one without a line end) copy as
// they did line by line, with and without the marked lines.
TEST(ReportCopy, WholeRunsOfLinesAsLineByLine) {
  std::mt19937 random(2612);
  const std::string pieces[] = {"Call  Cnx", "\xff Rej. 3", "a\rb", "x\xffy", "", "\xff", "\r"};
  for (int round = 0; round < 2000; ++round) {
    std::string report;
    const int lines = static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
      report += pieces[random() % 7];
      if (random() % 3 == 0) report += '\r';
      if (i + 1 < lines || random() % 2) report += '\n';
    }
    for (bool show_marked : {true, false}) {
      std::string out = "kept ";
      append_report_lines(out, report, show_marked);
      EXPECT_EQ(out, "kept " + report_lines_one_by_one(report, show_marked))
          << round << " " << show_marked;
    }
  }
}

namespace fs = std::filesystem;

class recording_console : public console {
 public:
  void print(std::string_view text) override { printed.append(text); }
  std::string printed;
};

const char settings_lines[] =
    "# test configuration\n"
    "QZ9ZZZ 10 SI\n"
    "log/\n"
    "MAIL.IN\n"
    "VHF UHF\n"
    "REPORT.TXT\n"
    "ECHO\n"
    "XX0XX\n"
    "1 FILE 0 0 0 0 0\n"
    "-STOP-\n";  // line 10

// The port block of a record with one connection and nothing else.
std::string quiet_block(const std::string& call, const std::string& port, char box) {
  std::string b(1, box);
  return b + "\n" + b + "\n" + b + "         Statistica forward e messaggi per " + call +
         " porta: " + port + "\n" + b + "\n" + b +
         "    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n" + b +
         "    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n" + b +
         "    Scritti      : 0           0 byte   READ: 0    KILL: 0     YU: 0\n" + b +
         "    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n" + b;
}

const char report_head[] =
    "\n\n                       Morvek v3.9i\n"
    "                  Rapporto connessioni su QZ9ZZZ Packet BBS\n"
    "               dal 20/06/98 ore: 00.01, al 20/06/98 ore: 23.58\n";

class Directives : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    fs::current_path(dir_);  // per-station files go to the working directory
    settings& c = state_.config;
    c.bbs_callsign = "QZ9ZZZ";
    c.import_file = "MAIL.IN";
    c.report_file = "REPORT.TXT";
    c.config_path = (dir_ / "MORVEK.CFG").string();
    c.port_names[1] = "VHF";
    c.port_names[2] = "UHF";
    c.box_char = ' ';
    state_.scan.scan_start = "20/06/98 ore: 00.01";
    state_.scan.scan_end = "20/06/98 ore: 23.58";
    state_.options.period_word = "giornaliero";
    state_.options.message_period = "980620";  // the day before the clock's
  }
  void TearDown() override { fs::current_path(old_dir_); }

  static std::string contents(const std::string& p) { return read_file(p); }
  static void put(const std::string& p, const std::string& text) { write_file(p, text); }
  void directives(const std::string& lines) {
    put("MORVEK.CFG", settings_lines + lines);
    run_directives(state_, clock_, {screen_, lock_wait_}, &warnings_);
  }
  // The message of a failing run.
  std::string failure(const std::string& lines) { return caught(lines).what(); }
  // The line on standard error of a failing run.
  std::string failure_detail(const std::string& lines) { return caught(lines).detail(); }
  fatal_error caught(const std::string& lines) {
    try {
      directives(lines);
    } catch (const fatal_error& e) {
      return e;
    }
    return fatal_error("(no failure)");
  }
  std::size_t entries() const { return scratch_.entries(); }

  fs::path old_dir_;
  scratch_directory scratch_{"directives_test"};
  const fs::path& dir_ = scratch_.path();
  run_state state_;
  fixed_clock clock_{898430400};  // 1998-06-21 12:00 UTC
  recording_console screen_;
  recording_console warnings_;  // standard error
  import_lock_wait lock_wait_;
};

std::string directive_error(int line) {
  return "\nERRORE: alla linea " + std::to_string(line) +
         "\nI parametri necessari sono:\nVedi log 0 / 1, nominativo, tipo log  titolo log\n"
         "es: 1 qz9zzz  completo  log bbs qz9zzz\n\x07";
}

// The ids in the message heads below were worked out by hand from the
// scheme of messages/message_id.h, for the period 980620.

TEST_F(Directives, CompletoCopiesTheReportWithOrWithoutMarkedLines) {
  const std::string long_line = std::string(79, 'x') + "\xff tail of a long line\n";
  const std::string report = "Morvek v3.9i\n\xff  Messaggi in remoto [Rej. ]  ==> 1   \n" +
                             long_line + "\xff\n\n  dos line\r\n\xff" "cr\r\n\xff";  // no end
  put("REPORT.TXT", report);
  put("MAIL.IN", "earlier\n");
  directives(
      "1 QZ9ZZZ COMPLETO Rapporto $G del $D\n"
      "0 ALL    completo Solo $T  \n");
  EXPECT_EQ(contents("MAIL.IN"),
            "earlier\n"
            "\n#\nS  QZ9ZZZ < QZ9ZZZ $9806208S9NSX\nRapporto giornaliero del 21/06/1998\n" +
                std::string("Morvek v3.9i\n\xff  Messaggi in remoto [Rej. ]  ==> 1   \n") +
                long_line + "\xff\n\n  dos line\n\xff" "cr\n\xff" +
                "\n/EX\n#\n"
                "\n#\nS  ALL    < QZ9ZZZ $980620NW4OAZ\nSolo completo  \n" +
                "Morvek v3.9i\n" + long_line + "\n  dos line\n" + "\n/EX\n#\n");
}

TEST_F(Directives, CompletoIntoTheReportItselfCopiesItOnce) {
  state_.config.import_file = "REPORT.TXT";
  put("REPORT.TXT", "line 1\nline 2\n");
  directives("1 ALL    COMPLETO t\n");
  EXPECT_EQ(contents("REPORT.TXT"),
            "line 1\nline 2\n\n#\nS  ALL    < QZ9ZZZ $9806200N1NOL\nt\nline 1\nline 2\n\n/EX\n#\n");
}

// A report of many pieces of the file, its lines of any length ending
// anywhere in a piece, marked or not, with DOS and Unix line ends: the copy
// made as the messages are posted is the report's lines as they are, less
// the marked ones unless shown.
TEST_F(Directives, CompletoCopiesAReportOfManyPiecesLineByLine) {
  std::mt19937 random(1225);
  std::string report, shown, unmarked;
  while (report.size() < 600000) {
    std::string line(random() % 5 == 0 ? random() % 90000 : random() % 80, 'x');
    for (char& c : line) c = static_cast<char>('a' + random() % 26);
    const bool marked = random() % 3 == 0;
    if (marked && !line.empty()) line[0] = '\xff';
    const std::string end = random() % 2 ? "\r\n" : "\n";
    report += line + end;
    shown += line + "\n";
    if (!(marked && !line.empty())) unmarked += line + "\n";
  }
  report += "last line\r";  // no line end: copied as it is
  shown += "last line\r";
  unmarked += "last line\r";
  put("REPORT.TXT", report);
  directives(
      "1 ALL    COMPLETO t\n"
      "0 ALL    COMPLETO u\n");
  // Each bulletin: its head line with its id, its title, the copy, its end.
  const std::string posted = contents("MAIL.IN");
  const std::string end = "\n/EX\n#\n";
  const std::string::size_type first_end = posted.find(end);
  ASSERT_NE(first_end, std::string::npos);
  const std::string first = posted.substr(0, first_end + end.size());
  const std::string second = posted.substr(first_end + end.size());
  auto body = [](const std::string& bulletin, const std::string& title) {
    const std::string head = "\n#\nS  ALL    < QZ9ZZZ $";
    if (bulletin.compare(0, head.size(), head) != 0) return std::string("(no head)");
    const std::string::size_type titled = bulletin.find("\n" + title + "\n");
    if (titled == std::string::npos) return std::string("(no title)");
    return bulletin.substr(titled + title.size() + 2);
  };
  // Compared without printing half a megabyte when they differ.
  EXPECT_TRUE(body(first, "t") == shown + end);
  EXPECT_TRUE(body(second, "u") == unmarked + end);
}

// A line after the COMPLETO writes the report file: the bulletin holds the
// report as it was at the COMPLETO's turn.
TEST_F(Directives, CompletoCopiesTheReportAsItWasAtItsTurn) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  state_.config.report_file = "AB1CD.LOG";
  put("AB1CD.LOG", "report\n");
  directives(
      "1 ALL    COMPLETO t\n"
      "1 AB1CD  VERIFICA\n");
  EXPECT_EQ(contents("AB1CD.LOG"), "report\n" + std::string(report_head) +
                                       quiet_block("AB1CD ", "VHF", ' '));
  EXPECT_EQ(contents("MAIL.IN"), "\n#\nS  ALL    < QZ9ZZZ $9806200N1NOL\nt\nreport\n\n/EX\n#\n");
}

// The report cut short by someone else between the COMPLETO's turn and the
// posting: the run fails as when the report cannot be read, and posts
// nothing.
TEST_F(Directives, AReportCutShortBeforeThePostingPostsNothing) {
  put("REPORT.TXT", "line 1\nline 2\n");
  put("MAIL.IN", "earlier\n");
  put("MAIL.lck", "");  // the BBS's: the run waits a second for it, once
  lock_wait_ = {1, [] { write_file("REPORT.TXT", "line 1\n"); }};
  fatal_error e = caught("1 ALL    COMPLETO t\n");
  EXPECT_EQ(std::string(e.what()), "\nErrore non riesco ad aprire REPORT.TXT");
  EXPECT_EQ(e.detail(),
            "reading REPORT.TXT: the file is shorter than when its copy was asked for");
  EXPECT_EQ(contents("MAIL.IN"), "earlier\n");
}

TEST_F(Directives, BadLinesStopTheRunNamingTheirFileLine) {
  struct {
    const char* lines;
    int bad_line;
  } cases[] = {
      {"QZ9ZZZ COMPLETO Rapporto\n", 11},       // no digit first
      {"   \n", 11},                            // blanks only
      {"1 QZ9ZZZ COMPLETO\n", 11},              // no title
      {"1 AB1CD  PARZIALE\n", 11},
      {"1 AB1CD  PARZIALE   \n", 11},           // blanks are no title
      {"1 AB1CD\n", 11},                        // no type word
      {"1\n", 11},
      {"1 -AB1CD COMPLETO t\n", 11},            // the callsign field takes no '-'
      {"# a\n\n1 AB1CD  VERIFICA\n#b\nX\n", 15},  // comments and empty lines count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(failure(c.lines), directive_error(c.bad_line)) << c.lines;
  }
  EXPECT_FALSE(fs::exists("MAIL.IN"));
  // The line on standard error names the file, the line and what it lacks.
  const std::string where = state_.config.config_path + ", line 11: ";
  EXPECT_EQ(failure_detail("X\n"), where +
                                       "a directive line is a digit, a callsign, COMPLETO, "
                                       "PARZIALE, VERIFICA, PAGINA, STORICO or DATI, and a "
                                       "title or a path");
  EXPECT_EQ(failure_detail("1 QZ9ZZZ completo\n"), where + "completo needs a title");
  EXPECT_EQ(failure_detail("1 AB1CD  PARZIALE\n"), where + "PARZIALE needs a title");
  EXPECT_EQ(failure_detail("1 ALL    pagina\n"), where + "pagina needs the path of the page");
  EXPECT_EQ(failure_detail("1 ALL    STORICO\n"),
            where + "STORICO needs the path of the history page");
  EXPECT_EQ(failure_detail("1 ALL    dati   \n"), where + "dati needs the path of the data file");
}

// A typo in a later line used to fail the run after the earlier lines had
// posted their bulletin and message, so the corrected run posted them twice.
TEST_F(Directives, NothingIsCarriedOutBeforeEveryLineIsChecked) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  put("REPORT.TXT", "r\n");
  const std::string good =
      "1 ALL    COMPLETO Rapporto\n"
      "1 AB1CD  PARZIALE Statistiche\n"
      "0 AB1CD  VERIFICA\n"
      "1 ALL    PAGINA settimana.html\n";
  for (const char* bad :
       {"1 AB1CD  PARZIALE\n", "AB1CD VERIFICA\n", "   \n", "1 ALL    PAGINA\n"}) {
    EXPECT_EQ(failure(good + bad), directive_error(15)) << bad;
    EXPECT_FALSE(fs::exists("MAIL.IN")) << bad;
    EXPECT_FALSE(fs::exists("AB1CD.LOG")) << bad;
    EXPECT_FALSE(fs::exists("MAIL.lck")) << bad;
    EXPECT_FALSE(fs::exists("settimana.html")) << bad;
  }
  // /C checks them the same way, and carries out none.
  put("MORVEK.CFG", settings_lines + good + "1 AB1CD  PARZIALE\n");
  try {
    check_directive_lines(state_.config);
    ADD_FAILURE() << "no failure";
  } catch (const fatal_error& e) {
    EXPECT_EQ(e.what(), directive_error(15));
  }
  put("MORVEK.CFG", settings_lines + good);
  EXPECT_NO_THROW(check_directive_lines(state_.config));
  EXPECT_EQ(entries(), 2u);  // MORVEK.CFG and REPORT.TXT
  directives(good);
  EXPECT_TRUE(fs::exists("MAIL.IN"));
  EXPECT_TRUE(fs::exists("AB1CD.LOG"));
  EXPECT_TRUE(fs::exists("settimana.html"));
}

// A configuration that cannot be read to its end would drop the directives
// after the error, and the run would end as if all was done.
TEST_F(Directives, AReadErrorInTheConfigurationIsAFailure) {
  // Reading this file fails with an input/output error.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP();
  state_.config.config_path = "/proc/self/mem";
  try {
    run_directives(state_, clock_, {screen_, lock_wait_});
    ADD_FAILURE() << "no failure";
  } catch (const fatal_error& e) {
    EXPECT_EQ(e.what(), std::string("\nErrore nella lettura del file /proc/self/mem\n\x07\n"));
    EXPECT_EQ(e.detail(), "reading /proc/self/mem: Input/output error");
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(Directives, LinesThatDoNothing) {
  put("REPORT.TXT", "r\n");
  state_.tables.user_list.push_back(station("AB1C  ", 1));
  directives(
      "# only comments, empty lines and lines without effect\n"
      "\n"
      "1 AB1C PARZIALE Stat\n"      // the field takes "AB1C P": the word is ARZIALE
      "1 AB1C  VERIFICAX\n"
      "1 AB1C   INVIA Stat\n"
      "1 AB1C   PARZIALEMENTEUNPOCOLUNGA Stat\n"
      "5 NOBODY VERIFICA\n"         // no records: no file left behind
      "5 NOBODY PARZIALE t\n");     // the import file is opened, and stays empty
  EXPECT_EQ(entries(), 3u);  // MORVEK.CFG, REPORT.TXT and MAIL.IN
  EXPECT_EQ(contents("MAIL.IN"), "");
  fs::remove("MAIL.IN");
  directives("#\n");
  EXPECT_EQ(entries(), 2u);
}

TEST_F(Directives, ParzialeAndVerificaWriteTheStation) {
  state_.tables.user_list.push_back(station("ab1c  ", 2));
  state_.tables.user_list.push_back(station("AB1C  ", 1));
  state_.tables.download_list.push_back({"AB1C  ", "README.TXT  ", 2});
  put("AB1C.LOG", "earlier run\n");
  directives(
      "1 AB1C   PARZIALE Stat $T $C\n"
      "0 AB1C   VERIFICA titolo ignorato\n");
  const std::string body = quiet_block("AB1C  ", "VHF", ' ') + quiet_block("ab1c  ", "UHF", ' ') +
                           " \n     File prelevati da AB1C  :\n   README.TXT   > 2   \n"
                           "     Numero file prelevati: 1,    Tentativi download: 2\n ";
  EXPECT_EQ(contents("MAIL.IN"), "\n#\nSP AB1C   < QZ9ZZZ $980620OEYWX9\nStat personale QZ9ZZZ" +
                                     std::string(report_head) + body + "\n/EX\n#\n");
  EXPECT_EQ(contents("AB1C.LOG"), "earlier run\n" + std::string(report_head) + body);
}

TEST_F(Directives, FailuresKeepWhatEarlierDirectivesWrote) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  put("REPORT.TXT", "r\n");
  device_link full(dir_, "/dev/full");
  const std::string verifica = "1 AB1CD  VERIFICA\n";
  struct {
    const char* import_file;
    const char* report_file;
    const char* lines;
    std::string message;
    std::string detail;
  } cases[] = {
      {"missing/MAIL.IN", "REPORT.TXT", "1 ALL    COMPLETO t\n",
       "\nErrore non riesco ad aprire missing/MAIL.IN",
       "cannot create the lock missing/MAIL.lck of the import file: No such file or directory"},
      {"missing/MAIL.IN", "REPORT.TXT", "1 AB1CD  PARZIALE t\n",
       write_error_message("missing/MAIL.IN"),
       "cannot create the lock missing/MAIL.lck of the import file: No such file or directory"},
      {"full", "REPORT.TXT", "1 ALL    COMPLETO t\n", write_error_message("full"),
       "appending to /dev/full: No space left on device"},
      {"full", "REPORT.TXT", "1 AB1CD  PARZIALE t\n", write_error_message("full"),
       "appending to /dev/full: No space left on device"},
      {"MAIL.IN", "NOREPORT.TXT", "1 ALL    COMPLETO t\n",
       "\nErrore non riesco ad aprire NOREPORT.TXT",
       "cannot open NOREPORT.TXT: No such file or directory"},
      // A directory cannot be copied either.
      {"MAIL.IN", ".", "1 ALL    COMPLETO t\n", "\nErrore non riesco ad aprire .",
       "reading .: Is a directory"},
  };
  for (const auto& c : cases) {
    state_.config.import_file = c.import_file;
    state_.config.report_file = c.report_file;
    fatal_error e = caught(verifica + c.lines);
    EXPECT_EQ(e.what(), c.message) << c.lines;
    EXPECT_EQ(e.detail(), c.detail) << c.lines;
  }
  // Each VERIFICA before the failing line has done its work.
  std::string logs;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    logs += report_head + quiet_block("AB1CD ", "VHF", ' ');
  EXPECT_EQ(contents("AB1CD.LOG"), logs);
  EXPECT_TRUE(fs::is_symlink(full.link()));

  state_.config.config_path = (dir_ / "GONE.CFG").string();
  fatal_error gone = caught("");
  EXPECT_EQ(gone.what(), "Spiacente non riesco ad aprire " + state_.config.config_path + "\x07\n");
  EXPECT_EQ(gone.detail(), "cannot open the configuration " + state_.config.config_path +
                               ": No such file or directory");
}

TEST_F(Directives, PaginaWritesTheWholePageOrAStationsPage) {
  state_.tables.user_list.push_back(station("AB1C  ", 1));
  state_.totals.port_connections[1] = 1;
  state_.config.line_prefix = '\xff';
  state_.totals.kind_counts['J' - activity_totals::first_kind] = 1;  // a marked line
  put("old.html", "earlier page");
  directives(
      "1 ALL    PAGINA settimana.html\n"
      "0 all    pagina breve.html\n"
      "1 AB1C   PAGINA  ab1c.html\n"
      "1 NOBODY PAGINA nobody.html\n"
      "1 ALL    PAGINA pagina con blanks.html\n");
  EXPECT_EQ(contents("settimana.html"), activity_page(state_, true));
  EXPECT_EQ(contents("breve.html"), activity_page(state_, false));
  EXPECT_NE(contents("settimana.html"), contents("breve.html"));
  EXPECT_EQ(contents("ab1c.html"),
            station_page(state_, find_station(state_.tables, "AB1C  "), "AB1C  "));
  EXPECT_NE(contents("nobody.html").find("Nessuna statistica per NOBODY"), std::string::npos);
  EXPECT_TRUE(fs::exists("pagina con blanks.html"));  // the path is taken whole
  // Nothing else: no message to the BBS, no per-station log.
  EXPECT_FALSE(fs::exists("MAIL.IN"));
  EXPECT_FALSE(fs::exists("AB1C.LOG"));

  // No path: the directive error; a path that cannot be written: the
  // message of a file that cannot be written, the earlier page kept.
  EXPECT_EQ(failure("1 ALL    PAGINA\n"), directive_error(11));
  EXPECT_EQ(failure("1 AB1C   PAGINA   \n"), directive_error(11));
  EXPECT_EQ(failure("1 ALL    PAGINA missing/x.html\n"), write_error_message("missing/x.html"));
  put("ro", "");
  EXPECT_EQ(failure("1 ALL    PAGINA ro/old.html\n"), write_error_message("ro/old.html"));
  EXPECT_EQ(contents("old.html"), "earlier page");
}

// STORICO writes the history of the weeks of the log folder, DATI the
// period's numbers with the same history's rows; the page of the report
// and the history page link to each other, by name in one folder, by a
// path between two. The history is read once: its one unreadable log is
// told once.
TEST_F(Directives, StoricoAndDatiWriteTheHistoryAndTheNumbers) {
  time_zone utc("UTC");
  state_.config.log_dir = "log/";
  state_.options.yesterday = 19980620;
  state_.tables.user_list.push_back(station("AB1C  ", 1));
  state_.totals.port_connections[1] = 1;
  fs::create_directories("log");
  fs::create_directories("www/fbb");
  put("log/fbblog98.24", "0614100000 1CA AB1C\r\n0620100000 1CA QB2B\r\n0620100100 1XA\r\n");
  put("log/fbblog98.23", "0607100000 1CB AB1C\r\n");
  fs::create_symlink("/proc/self/mem", "log/fbblog98.22");
  put("www/fbb/storico.html", "earlier history");
  directives(
      "1 ALL    PAGINA settimana.html\n"
      "1 ALL    STORICO www/fbb/storico.html\n"
      "0 ALL    DATI settimana.json\n"
      "1 ALL    dati www/tutto.json\n"
      "1 ALL    PAGINA www/fbb/breve.html\n");
  const week_history history = read_week_history(state_.config, 19980621, clock_);
  ASSERT_EQ(history.weeks.size(), 3u);
  EXPECT_EQ(history.weeks[0].row.lines, 3);
  EXPECT_EQ(contents("www/fbb/storico.html"),
            history_page(state_.config, history, "../../settimana.html"));
  EXPECT_EQ(contents("settimana.html"),
            activity_page(state_, true, "www/fbb/storico.html"));
  EXPECT_EQ(contents("www/fbb/breve.html"),
            activity_page(state_, true, "storico.html"));
  const std::vector<history_row> rows = history.rows();
  EXPECT_EQ(contents("settimana.json"), week_data_json(state_, {false, &rows}));
  EXPECT_EQ(contents("www/tutto.json"), week_data_json(state_, {true, &rows}));
  EXPECT_NE(contents("settimana.html").find(
                "<p class=\"links\"><a href=\"www/fbb/storico.html\">Lo storico delle settimane"),
            std::string::npos);
  EXPECT_NE(contents("www/fbb/storico.html").find("<a href=\"../../settimana.html\">"),
            std::string::npos);
  EXPECT_EQ(warnings_.printed,
            "morvek: warning: the history of the weeks stopped reading log/fbblog98.22: "
            "Input/output error; its weeks lack the rest of its lines\n");
  EXPECT_FALSE(fs::exists("MAIL.IN"));

  // Without STORICO: no link, and numbers without a history.
  warnings_.printed.clear();
  directives("1 ALL    PAGINA settimana.html\n1 ALL    DATI settimana.json\n");
  EXPECT_EQ(contents("settimana.html"), activity_page(state_, true));
  EXPECT_EQ(contents("settimana.json"), week_data_json(state_, {true, nullptr}));
  EXPECT_EQ(warnings_.printed, "");
  // Without a page of the report: no link back.
  directives("1 ALL    STORICO storico.html\n");
  EXPECT_EQ(contents("storico.html"), history_page(state_.config, history, ""));
}

TEST(PageLinks, FromOnePageToTheOther) {
  const struct {
    const char *from, *to, *link;
  } cases[] = {
      {"settimana.html", "storico.html", "storico.html"},
      {"/var/www/html/fbb/settimana.html", "/var/www/html/fbb/storico.html", "storico.html"},
      {"/var/www/html/fbb/settimana.html", "/var/www/html/storico.html", "../storico.html"},
      {"/var/www/html/settimana.html", "/var/www/html/fbb/./x/../storico.html", "fbb/storico.html"},
      {"a b/pagina.html", "a b/storia #1&2 è.html", "storia%20%231%262%20%C3%A8.html"},
      {"www/pagina.html", "storico.html", "../storico.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_link(c.from, c.to), c.link) << c.from << " " << c.to;
  EXPECT_EQ(link_paragraph("", "x"), "");
  EXPECT_EQ(link_paragraph("a.html", "Il rapporto"),
            "<p class=\"links\"><a href=\"a.html\">Il rapporto</a></p>\n");
}

// A full disk, as the file size limit shows it: the append that does not fit
// is cut back, the earlier messages stay.
TEST_F(Directives, FullDiskCutsTheImportFileBack) {
  put("REPORT.TXT", std::string(4000, 'r') + "\n");
  put("MAIL.IN", "earlier message\n");
  std::string message;
  {
    file_size_limit full(1024);
    ASSERT_TRUE(full.ok());
    message = failure("1 ALL    COMPLETO t\n");
  }
  EXPECT_EQ(message, write_error_message("MAIL.IN"));
  EXPECT_EQ(contents("MAIL.IN"), "earlier message\n");
  EXPECT_FALSE(fs::exists(dir_ / "MAIL.lck"));
}

// The BBS's lock is there and stays: the run waits for it once, not once
// per message, then posts every message in one append, after every file of
// the run is written, and leaves the lock that is not its own.
TEST_F(Directives, FilesFirstThenOneWaitForTheLockAndEveryMessageInOneAppend) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  put("REPORT.TXT", "r\n");
  put("MAIL.lck", "");
  int pauses = 0;
  bool files_first = true;
  lock_wait_ = {2, [&] {
                  ++pauses;
                  files_first = files_first && fs::exists("AB1CD.LOG") &&
                                fs::exists("ab1cd.html") && !fs::exists("MAIL.IN");
                }};
  directives(
      "1 AB1CD  PARZIALE t\n"
      "1 ALL    COMPLETO t\n"
      "0 AB1CD  VERIFICA\n"
      "1 AB1CD  PAGINA ab1cd.html\n"
      "0 AB1CD  PARZIALE u\n");
  EXPECT_EQ(pauses, 2);
  EXPECT_TRUE(files_first);
  EXPECT_EQ(screen_.printed, "\nAttesi 2 secondi la rimozione di MAIL.lck: scrivo comunque\n");
  // In the order of the lines.
  const std::string statistics = report_head + quiet_block("AB1CD ", "VHF", ' ') + "\n/EX\n#\n";
  EXPECT_EQ(contents("MAIL.IN"), "\n#\nSP AB1CD  < QZ9ZZZ $980620S25UPC\nt" + statistics +
                                     "\n#\nS  ALL    < QZ9ZZZ $9806200N1NOL\nt\nr\n\n/EX\n#\n"
                                     "\n#\nSP AB1CD  < QZ9ZZZ $980620HIY02C\nu" + statistics);
  EXPECT_TRUE(fs::exists(dir_ / "MAIL.lck"));
}

// A file of the run that cannot be written, after a COMPLETO and a
// PARZIALE in the lines: the run fails and posts nothing; the run after the
// repair posts each message once, and a run repeated for the same day posts
// the same ids, which the BBS drops.
TEST_F(Directives, AFileThatCannotBeWrittenPostsNothing) {
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  put("REPORT.TXT", "r\n");
  const std::string messages =
      "1 ALL    COMPLETO t\n"
      "1 AB1CD  PARZIALE t\n";
  struct {
    const char* file_line;
    std::function<void()> break_it, repair;
    std::string message, detail;
  } cases[] = {
      {"1 ALL    PAGINA www/settimana.html\n", [] {}, [] { fs::create_directory("www"); },
       write_error_message("www/settimana.html"),
       "cannot create a file in www: No such file or directory"},
      {"0 AB1CD  VERIFICA\n", [] { fs::create_symlink("/dev/full", "AB1CD.LOG"); },
       [] { fs::remove("AB1CD.LOG"); }, write_error_message("AB1CD.LOG"),
       "appending to /dev/full: No space left on device"},
      {"1 ALL    STORICO www/storico.html\n", [] { fs::remove_all("www"); },
       [] { fs::create_directory("www"); }, write_error_message("www/storico.html"),
       "cannot create a file in www: No such file or directory"},
      {"1 ALL    DATI www/settimana.json\n", [] { fs::remove_all("www"); },
       [] { fs::create_directory("www"); }, write_error_message("www/settimana.json"),
       "cannot create a file in www: No such file or directory"},
      // Written in pieces, in place on a device.
      {"1 ALL    DATI settimana.json\n", [] { fs::create_symlink("/dev/full", "settimana.json"); },
       [] { fs::remove("settimana.json"); }, write_error_message("settimana.json"),
       "writing /dev/full: No space left on device"},
  };
  for (const auto& c : cases) {
    fs::remove("MAIL.IN");
    c.break_it();
    fatal_error e = caught(messages + c.file_line);
    EXPECT_EQ(e.what(), c.message) << c.file_line;
    EXPECT_EQ(e.detail(), c.detail) << c.file_line;
    EXPECT_FALSE(fs::exists("MAIL.IN")) << c.file_line;
    EXPECT_FALSE(fs::exists("MAIL.lck")) << c.file_line;
    c.repair();
    directives(messages + c.file_line);
    const std::string posted = contents("MAIL.IN");
    EXPECT_EQ(posted.rfind("\n#\nS  ALL    < QZ9ZZZ $9806200N1NOL\nt\nr\n\n/EX\n#\n", 0), 0u)
        << c.file_line;
    EXPECT_NE(posted.find("\n#\nSP AB1CD  < QZ9ZZZ $980620S25UPC\nt"), std::string::npos);
    EXPECT_EQ(posted.find("S  ALL", 10), std::string::npos) << c.file_line;  // once
    directives(messages + c.file_line);
    EXPECT_EQ(contents("MAIL.IN"), posted + posted) << c.file_line;
  }
}

// Lines that can do nothing are carried out as ever (they do nothing), and
// each gets a warning line with its line number, in the run and in /C.
TEST_F(Directives, LinesThatCanDoNothingAreTold) {
  state_.tables.user_list.push_back(station("QB3Q  ", 1));
  state_.tables.user_list.push_back(station("QA1ABC", 1));
  put("REPORT.TXT", "r\n");
  const std::string words = "(COMPLETO, PARZIALE, VERIFICA, PAGINA, STORICO or DATI)";
  const std::string no_station = ": no station has it, the line does nothing";
  // Whether the line does nothing: no file but an empty import file, which a
  // PARZIALE for a station without records has always opened.
  auto nothing_done = [&] {
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "MORVEK.CFG" && name != "REPORT.TXT" &&
          !(name == "MAIL.IN" && contents(name).empty()))
        return false;
    }
    return true;
  };
  struct {
    const char* line;
    std::string warning;
    bool does_nothing;
  } cases[] = {
      {"1 QA1ABC PARZIALLE Stat\n",
       "PARZIALLE is not a directive word " + words + ": the line does nothing", true},
      {"1 QA1ABC-1 PARZIALE Stat\n",
       "-1 is not a directive word " + words + ": the line does nothing", true},
      {"1 QB3Q PARZIALE Stat\n",
       "the callsign QB3Q is not filled with blanks to six characters, so the callsign field "
       "reads \"QB3Q P\" and the directive word ARZIALE: the line does nothing", true},
      {"0 QB3Q VERIFICA\n",
       "the callsign QB3Q is not filled with blanks to six characters, so the callsign field "
       "reads \"QB3Q V\" and the directive word ERIFICA: the line does nothing", true},
      {"1 qa1abcd PARZIALE Stat\n",
       "the callsign qa1abcd is longer than six characters, so the directive word reads d: the "
       "line does nothing", true},
      {"1 QB3Q\tPARZIALE Stat\n",
       "the callsign QB3Q is not filled with blanks to six characters before PARZIALE" +
           no_station, true},
      {"1 QB3Q\tpagina qb3q.html\n",
       "the callsign QB3Q is not filled with blanks to six characters before pagina: no "
       "station has it",
       false},  // a page that says the station has no records
      {"1 QB 3Q  VERIFICA\n",
       "the callsign field \"QB 3Q \" holds a blank between its characters and cannot be a "
       "callsign" + no_station, true},
      {"1 QB 3Q  COMPLETO t\n",
       "the callsign field \"QB 3Q \" holds a blank between its characters and cannot be a "
       "callsign", false},
      // Lines that do their work.
      {"1 QB3Q   PARZIALE Stat\n", "", false},
      {"1 QA1ABCPARZIALE Stat\n", "", false},
      {"1 ALL\tPAGINA all.html\n", "", false},
      {"1 QA1ABC STORICO storico.html\n",
       "STORICO is of the whole BBS, for ALL: the callsign field \"QA1ABC\" is not looked at",
       false},
      {"0 QB3Q   dati settimana.json\n",
       "dati is of the whole BBS, for ALL: the callsign field \"QB3Q  \" is not looked at",
       false},
      {"1 ALL    STORICO storico.html\n", "", false},
      {"1 ALL\tCOMPLETO t\n", "", false},
  };
  const std::string where = "morvek: warning: " + state_.config.config_path + ", line 12: ";
  for (const auto& c : cases) {
    warnings_.printed.clear();
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename() != "REPORT.TXT") fs::remove(entry.path());
    directives(std::string("# a comment\n") + c.line);
    const std::string told = c.warning.empty() ? "" : where + c.warning + "\n";
    EXPECT_EQ(warnings_.printed, told) << c.line;
    EXPECT_EQ(check_directive_lines(state_.config),
              told.empty() ? std::vector<std::string>{} : std::vector<std::string>{told})
        << c.line;
    EXPECT_EQ(nothing_done(), c.does_nothing) << c.line;
  }
  // A bad line ends the run with its message alone.
  warnings_.printed.clear();
  EXPECT_EQ(failure("1 QA1ABC PARZIALLE Stat\n1 QA1ABC PARZIALE\n"), directive_error(12));
  EXPECT_EQ(warnings_.printed, "");
}

// /C warns about the folder of each page that cannot be written, with the
// other warnings of the lines, in their order.
TEST_F(Directives, TheCheckWarnsAboutAPageFolderThatTakesNoFile) {
  put("ro", "");
  put("MORVEK.CFG", std::string(settings_lines) +
                        "1 ALL    PAGINA www/settimana.html\n"
                        "1 QB3Q PARZIALE t\n"
                        "0 ALL    PAGINA ok.html\n"
                        "0 QA1ABC PAGINA ro/qa1abc.html\n"
                        "1 ALL    STORICO www/storico.html\n"
                        "1 ALL    DATI ro/settimana.json\n");
  const std::string where = "morvek: warning: " + state_.config.config_path + ", line ";
  EXPECT_EQ(check_directive_lines(state_.config),
            (std::vector<std::string>{
                where + "11: page www/settimana.html: cannot create a file in www: No such file "
                        "or directory\n",
                where + "12: the callsign QB3Q is not filled with blanks to six characters, so "
                        "the callsign field reads \"QB3Q P\" and the directive word ARZIALE: the "
                        "line does nothing\n",
                where + "14: page ro/qa1abc.html: cannot create a file in ro: Not a directory\n",
                where + "15: history page www/storico.html: cannot create a file in www: No "
                        "such file or directory\n",
                where + "16: data file ro/settimana.json: cannot create a file in ro: Not a "
                        "directory\n"}));
  EXPECT_EQ(entries(), 2u);  // nothing written
}

TEST_F(Directives, UserLogsForStationsOverTheLimits) {
  settings& c = state_.config;
  c.read_limit = c.written_limit = c.killed_limit = c.yapp_down_limit = c.yapp_up_limit = 10;
  c.box_char = '\xff';
  auto& users = state_.tables.user_list;
  auto add = [&](const char* call, int port, int32_t user_record::*counter, int32_t value) {
    users.push_back(station(call, port));
    if (counter != nullptr) users.back().*counter = value;
  };
  add("TWO   ", 1, &user_record::read_count, 10);  // at the limit: not over
  add("RD10  ", 1, &user_record::read_count, 10);
  add("RD11  ", 1, &user_record::read_count, 11);
  add("WR11  ", 1, &user_record::written_count, 11);
  add("KI11  ", 1, &user_record::killed_count, 11);
  add("YD11  ", 1, &user_record::yapp_downloads, 11);
  add("YU11  ", 1, &user_record::yapp_uploads, 11);
  add("P0ONLY", 0, &user_record::read_count, 99);  // the keyboard never counts
  add("P0ONLY", 1, nullptr, 0);
  add("TWO   ", 3, &user_record::read_count, 11);
  add("TWO   ", 2, &user_record::written_count, 11);
  add("ab1c  ", 4, &user_record::killed_count, 11);
  recording_console screen;
  write_user_logs(state_, screen);

  EXPECT_EQ(screen.printed, "Scrivo i dati del log su disco attendi...");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"KI11.LOG", "RD11.LOG", "TWO.LOG", "WR11.LOG",
                                             "YD11.LOG", "YU11.LOG", "ab1c.LOG"}));
  // One log for the station, with its blocks of every port in port order.
  std::string two =
      "\xff\n\xff\n\xff         Statistica forward e messaggi per TWO    porta: VHF\n"
      "\xff\n\xff    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
      "\xff    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
      "\xff    Scritti      : 0           0 byte   READ: 10   KILL: 0     YU: 0\n"
      "\xff    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n\xff"
      "\xff\n\xff\n\xff         Statistica forward e messaggi per TWO    porta: UHF\n"
      "\xff\n\xff    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
      "\xff    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
      "\xff    Scritti      : 11          0 byte   READ: 0    KILL: 0     YU: 0\n"
      "\xff    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n\xff"
      "\xff\n\xff\n\xff         Statistica forward e messaggi per TWO    porta:   ???? \n"
      "\xff\n\xff    Inviati a te : 0           0 byte  DOPPI: 0     REJ: 0   HOLD: 0\n"
      "\xff    Ricevuti da  : 0           0 byte  BULLS: 0    PRIV: 0    ACK: 0\n"
      "\xff    Scritti      : 0           0 byte   READ: 11   KILL: 0     YU: 0\n"
      "\xff    Minuti  CNX  : 0              Numero CNX: 1     BPS: 1     YD: 0\n\xff";
  EXPECT_EQ(contents("TWO.LOG"), report_head + two);
  // The directives that follow write in FILE mode with blank margins.
  EXPECT_EQ(c.user_log_mode, log_mode::file);
  EXPECT_EQ(c.box_char, ' ');
}

TEST_F(Directives, UserLogsInLogModeFollowTheReport) {
  settings& c = state_.config;
  c.user_log_mode = log_mode::log;
  c.box_char = '\xff';
  state_.tables.user_list.push_back(station("AB1CD ", 2));
  state_.tables.user_list.back().yapp_uploads = 1;
  state_.tables.user_list.push_back(station("AB1CD ", 1));
  state_.tables.user_list.back().yapp_uploads = 1;
  state_.tables.user_list.push_back(station("QZ1AA ", 1));
  state_.tables.user_list.back().yapp_uploads = 1;
  put("REPORT.TXT", "report\n");
  recording_console screen;
  write_user_logs(state_, screen);
  std::string blocks = quiet_block("AB1CD ", "VHF", '\xff') +
                       quiet_block("AB1CD ", "UHF", '\xff') +
                       quiet_block("QZ1AA ", "VHF", '\xff');
  for (std::size_t at = 0; (at = blocks.find("YU: 0", at)) != std::string::npos;) {
    blocks.replace(at, 5, "YU: 1");
  }
  EXPECT_EQ(contents("REPORT.TXT"), "report\n\xff\n\xff\n\xff\n\xff\xd5" +
                                        std::string(28, '\xcd') + "\xb5 Autotest Users \xc6" +
                                        std::string(29, '\xcd') + "\xb8" + blocks);
  EXPECT_EQ(entries(), 1u);
  EXPECT_EQ(c.user_log_mode, log_mode::file);
}

TEST_F(Directives, SingleCallAppendsToAFileNamedAfterTheStation) {
  state_.config.box_char = '\xff';
  state_.tables.user_list.push_back(station("qz9zzz", 1));
  state_.options.single_call = "QZ9ZZZ";
  put("QZ9ZZZ", "earlier\n");
  write_single_call(state_);
  EXPECT_EQ(contents("QZ9ZZZ"),
            "earlier\n" + std::string(report_head) + quiet_block("qz9zzz", "VHF", '\xff'));

  state_.options.single_call = "AB1C";  // padded to six to find its records: none
  write_single_call(state_);
  EXPECT_FALSE(fs::exists("AB1C"));
  state_.tables.user_list.push_back(station("ab1c  ", 2));
  write_single_call(state_);
  EXPECT_EQ(contents("AB1C"), report_head + quiet_block("ab1c  ", "UHF", '\xff'));
}

TEST_F(Directives, SingleCallInLogModeWritesTheBanner) {
  state_.config.user_log_mode = log_mode::log;
  state_.tables.user_list.push_back(station("QZ9ZZZ", 1));
  state_.options.single_call = "QZ9ZZZ";
  write_single_call(state_);
  EXPECT_EQ(contents("QZ9ZZZ"), " \n \n \n \xd5" + std::string(28, '\xcd') +
                                    "\xb5 Autotest Users \xc6" + std::string(29, '\xcd') +
                                    "\xb8" + quiet_block("QZ9ZZZ", "VHF", ' '));
}

}  // namespace
}  // namespace morvek
