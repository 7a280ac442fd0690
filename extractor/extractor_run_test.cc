#include "extractor_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sstream>
#include <stdexcept>

#include "edge/test_files.h"
#include "options.h"

namespace zentravo {
namespace {

namespace fs = std::filesystem;
using edge::device_link;

class captured_console : public console {
 public:
  void print(std::string_view text) override { text_.append(text); }
  std::string text_;
};

class fixed_clock : public edge::clock_source {
 public:
  int64_t now() const override { return now_; }
  int64_t now_ = 889527600;  // 10 March 1998, 12:00 in Rome
};

// Esc on the n-th question (1 the first); never when 0.
class scripted_keyboard : public keyboard {
 public:
  scripted_keyboard(int escape_at, int& asked) : escape_at_(escape_at), asked_(asked) {}
  bool escape_pressed() override { return ++asked_ == escape_at_; }

 private:
  int escape_at_;
  int& asked_;
};

struct record14 {
  std::string call;  // up to 7 bytes, NULs among them
  uint8_t channel_port;
  int32_t time;
  int16_t duration;
};

std::string bytes_of(const std::vector<record14>& records) {
  std::string out;
  for (const record14& r : records) {
    std::string call = r.call;
    call.resize(7, '\0');
    out += call;
    out += static_cast<char>(r.channel_port);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(r.time) >> (8 * i)) & 0xFF);
    for (int i = 0; i < 2; ++i) out += static_cast<char>((static_cast<uint16_t>(r.duration) >> (8 * i)) & 0xFF);
  }
  return out;
}

const char heading[] = "  Call   Ch Pt  Connesso   Ora   Disc.  ";

// March 1998 in Rome: from 1 March 00:00 CET (888706800) to 1 April 00:00
// CEST (891381600); summer time began on 29 March at 02:00 CET.
const std::vector<record14> march = {
    {"QA1ABC", 0x01, 888706799, 60},   // a second before the month: skipped
    {"QA1ABC", 0x25, 888706800, 600},  // the first second of the month
    {"QA4R", 0xE3, 891133199, 1},      // 01:59:59 CET, off at 03:00 CEST
    {"QB3Q", 0x00, 891381000, 1800},   // 23:50, off past midnight
    {"QA1ABC", 0x01, 891381599, 0},    // the last second of the month
    {"QA2XY", 0x01, 891381600, 0},     // 1 April: not in the month
    {"QA2XY", 0x01, 889527600, 0},     // March again, after April: listed all the same
};
const char m1[] = " QA1ABC  02 05 01/03/1998 00:00  00:10";
const char m2[] = "   QA4R  08 03 29/03/1998 01:59  03:00";
const char m3[] = "   QB3Q  01 00 31/03/1998 23:50  00:20";
const char m4[] = " QA1ABC  01 01 31/03/1998 23:59  23:59";
const char m5[] = "  QA2XY  01 01 10/03/1998 12:00  12:00";

// Bytes 0 to 6 as FBB 7 writes them: the callsign, then the port index in
// byte 6 (0 for port A). Byte 7, channel_port below, is the channel minus 1.
std::string fbb7_call(const std::string& call, char port) {
  std::string out = call;
  out.resize(6, '\0');
  return out + static_cast<char>(port - 'A');
}

class ExtractorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_tz_ = old != nullptr;
    if (had_tz_) old_tz_ = old;
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    dir_ = fs::temp_directory_path() /
           ("zentravo_run_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    if (had_tz_) setenv("TZ", old_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

  int run(const std::vector<std::string>& arguments, int escape_at = 0) {
    system_time_zone zone;
    extractor_platform platform{
        screen_, clock_, zone,
        [this, escape_at] { return std::make_unique<scripted_keyboard>(escape_at, asked_); },
        dir_.string(), &failures_};
    return run_extractor(arguments, platform);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }
  static std::string done(long count, const std::string& name = "STATIS.LOG") {
    return "\nLog analizzato, " + std::to_string(count) + " Connessioni trovate.\nFatto.\n"
           "  Le connessioni sono state salvate nel file " + name + "\n";
  }

  captured_console screen_;
  captured_console failures_;  // standard error
  fixed_clock clock_;
  int asked_ = 0;
  fs::path dir_;
  bool had_tz_ = false;
  std::string old_tz_;
};

const std::string march_period = "Log per 03/1998, Cerco le connesioni....\n";

TEST_F(ExtractorRun, EmptyFile) {
  put("STATIS.DAT", "");
  EXPECT_EQ(run({"/M3", "/Y1998"}), 0);
  EXPECT_EQ(contents("STATIS.LOG"),
            "Analisi log del 3/1998\n" + std::string(heading) + heading + "\n\n\n0 Connessioni.\n");
  EXPECT_EQ(screen_.text_, banner_text() + march_period + done(0));
}

TEST_F(ExtractorRun, MonthWindowInRows) {
  put("STATIS.DAT", bytes_of(march));
  EXPECT_EQ(run({"/M3", "/C3"}), 0);
  const std::string bar = " \xB3";
  EXPECT_EQ(contents("STATIS.LOG"), "Analisi log del 3/1998\n" + std::string(heading) + heading +
                                        heading + "\n" + m1 + bar + m2 + bar + m3 + "\n" + m4 +
                                        bar + m5 + bar + "\n\n5 Connessioni.\n");
  EXPECT_EQ(screen_.text_, banner_text() + march_period + done(5));
  EXPECT_EQ(asked_, 7);  // once per record read: every record of the file
}

TEST_F(ExtractorRun, TotalModeListsEveryRecordInFileOrder) {
  put("STATIS.DAT", bytes_of(march) + std::string(13, 'Q'));  // and a 13-byte tail
  EXPECT_EQ(run({"/T", "/C1"}), 0);
  const std::string log = contents("STATIS.LOG");
  EXPECT_EQ(log.rfind("Analisi totale log\n", 0), 0u);
  EXPECT_NE(log.find(std::string("\n QA1ABC  01 01 28/02/1998 23:59  00:00\n") + m1 + "\n"),
            std::string::npos);
  EXPECT_NE(log.find("\n  QA2XY  01 01 10/03/1998 12:00  12:00\n\n\n7 Connessioni.\n"),
            std::string::npos);
  EXPECT_EQ(screen_.text_, banner_text() + "Analisi totale log\n" + done(7));
}

TEST_F(ExtractorRun, TotalModeUnderAMonthsHeadings) {
  put("STATIS.DAT", bytes_of(march));
  EXPECT_EQ(run({"/T", "/M5"}), 0);
  // May has not begun on 10 March: last year's.
  EXPECT_EQ(contents("STATIS.LOG").rfind("Analisi log del 5/1997\n", 0), 0u);
  EXPECT_EQ(screen_.text_,
            banner_text() + "Log per 05/1997, Cerco le connesioni....\n" + done(7));
}

// On 2 January a month after January is last year's: the list of March 1998
// in January 1999, and with the year given, March 1999, which has nothing.
TEST_F(ExtractorRun, AMonthNotYetBegunIsLastYears) {
  put("STATIS.DAT", bytes_of(march));
  clock_.now_ = 915274800;  // 2 January 1999, 12:00 in Rome
  EXPECT_EQ(run({"-m3"}), 0);
  EXPECT_EQ(screen_.text_, banner_text() + march_period + done(5));
  EXPECT_EQ(contents("STATIS.LOG").rfind("Analisi log del 3/1998\n", 0), 0u);
  screen_.text_.clear();
  EXPECT_EQ(run({"/M3", "/Y1999"}), 0);
  EXPECT_EQ(screen_.text_,
            banner_text() + "Log per 03/1999, Cerco le connesioni....\n" + done(0));
}

// --help, -h and --version: the text alone, exit code 0, no file touched.
TEST_F(ExtractorRun, HelpAndVersion) {
  put("STATIS.DAT", bytes_of(march));
  for (const char* argument : {"--help", "-h"}) {
    screen_.text_.clear();
    EXPECT_EQ(run({"/M3", argument}), 0) << argument;
    EXPECT_EQ(screen_.text_, help_text()) << argument;
  }
  screen_.text_.clear();
  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(screen_.text_, version_text());
  EXPECT_EQ(failures_.text_, "");
  EXPECT_EQ(entries(), 1u);  // STATIS.DAT alone
}

TEST_F(ExtractorRun, RecordsInTheOrderOfDisconnection) {
  // The BBS writes a record when the connection ends: the long connections
  // begun before midnight of 1 March and of 1 April come after a record of
  // the next month. Every month lists its own, in file order. The records
  // are FBB 7's, so Ch and Pt come from bytes 7 and 6.
  put("STATIS.DAT",
      bytes_of({
          {fbb7_call("QA1ABC", 'B'), 4, 888707100, 60},    // 1 March 00:05, off 00:06
          {fbb7_call("QA5RX", 'A'), 2, 888706200, 2400},   // 28 February 23:50, off 00:30
          {fbb7_call("QA4R", 'A'), 0, 889527600, 60},      // 10 March 12:00
          {fbb7_call("QB3Q", 'B'), 9, 891381900, 60},      // 1 April 00:05, off 00:06
          {fbb7_call("QA9BBS", 'A'), 1, 891381000, 2400},  // 31 March 23:50, off 00:30
          {fbb7_call("QC7KLM", 'A'), 0, 891468000, 60},    // 2 April 00:00
      }));
  struct {
    const char* month;
    std::vector<std::string> entries;
  } cases[] = {
      {"/M2", {"  QA5RX  03 01 28/02/1998 23:50  00:30"}},
      {"/M3",
       {" QA1ABC  05 02 01/03/1998 00:05  00:06", "   QA4R  01 01 10/03/1998 12:00  12:01",
        " QA9BBS  02 01 31/03/1998 23:50  00:30"}},
      {"/M4",
       {"   QB3Q  10 02 01/04/1998 00:05  00:06", " QC7KLM  01 01 02/04/1998 00:00  00:01"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month);
    asked_ = 0;
    EXPECT_EQ(run({c.month, "/Y1998", "/C1"}), 0);  // April too, not yet begun
    std::string expected = "Analisi log del " + std::string(c.month + 2) + "/1998\n" + heading +
                           "\n";
    for (const std::string& entry : c.entries) expected += entry + "\n";
    expected += "\n\n" + std::to_string(c.entries.size()) + " Connessioni.\n";
    EXPECT_EQ(contents("STATIS.LOG"), expected);
    EXPECT_EQ(asked_, 6);
  }
}

TEST_F(ExtractorRun, EscEndsTheListingWithTheCountSoFar) {
  put("STATIS.DAT", bytes_of(march));
  EXPECT_EQ(run({"/M3", "/C1"}, 4), 0);  // Esc read with the fourth record
  EXPECT_EQ(contents("STATIS.LOG"), "Analisi log del 3/1998\n" + std::string(heading) + "\n" + m1 +
                                        "\n" + m2 + "\n\n\n2 Connessioni.\n");
  EXPECT_EQ(screen_.text_, banner_text() + march_period + done(2));
}

TEST_F(ExtractorRun, YearsWithoutConnections) {
  put("STATIS.DAT", bytes_of(march));
  for (const char* year : {"/Y98", "/Y2100", "/Y-32768"}) {
    SCOPED_TRACE(year);
    EXPECT_EQ(run({"/M3", year}), 0);
    EXPECT_NE(contents("STATIS.LOG").find("\n\n\n0 Connessioni.\n"), std::string::npos);
  }
}

TEST_F(ExtractorRun, OutputNamedWithF) {
  put("statis.dat", bytes_of(march));  // as the BBS names it on Linux
  EXPECT_EQ(run({"/M3", "/FMARZO.TXT"}), 0);
  EXPECT_NE(contents("MARZO.TXT").find("5 Connessioni."), std::string::npos);
  EXPECT_FALSE(fs::exists(path("STATIS.LOG")));
  EXPECT_EQ(screen_.text_, banner_text() + march_period + done(5, "MARZO.TXT"));
}

TEST_F(ExtractorRun, MissingInputLeavesTheOutputAlone) {
  put("STATIS.LOG", "last month");
  EXPECT_EQ(run({"/M3"}), 1);
  EXPECT_EQ(screen_.text_, banner_text() + march_period + "Non riesco ad aprire statis.dat\n");
  EXPECT_EQ(failures_.text_,
            "zentravo: no STATIS.DAT, in any letter case, in " + dir_.string() + "\n");
  EXPECT_EQ(contents("STATIS.LOG"), "last month");
  fs::create_directory(path("STATIS.DAT"));
  screen_.text_.clear();
  failures_.text_.clear();
  EXPECT_EQ(run({"/M3"}), 1);
  EXPECT_EQ(screen_.text_, banner_text() + march_period + "Non riesco ad aprire statis.dat\n");
  EXPECT_EQ(failures_.text_, "zentravo: cannot open " + path("STATIS.DAT") + ": Is a directory\n");
}

TEST_F(ExtractorRun, OutputThatCannotBeCreated) {
  put("statis.dat", bytes_of(march));
  fs::create_symlink("statis.dat", path("link.dat"));
  const std::string input_name = ": that is the name of the input, STATIS.DAT, in any letter case";
  struct {
    const char* option;
    std::string failure;
  } cases[] = {
      {"/Fmissing/X.LOG",
       "cannot create a file in " + path("missing") + ": No such file or directory"},
      {"/Fstatis.dat", "cannot create " + path("statis.dat") + input_name},
      {"/F./statis.dat", "cannot create " + path("./statis.dat") + input_name},
      {"/Flink.dat", "cannot replace " + fs::canonical(path("statis.dat")).string() +
                         ": it is the file being read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    screen_.text_.clear();
    failures_.text_.clear();
    EXPECT_EQ(run({"/M3", c.option}), 1);
    EXPECT_EQ(screen_.text_, banner_text() + march_period + "Non posso creare il file di log.\n");
    EXPECT_EQ(failures_.text_, "zentravo: " + c.failure + "\n");
  }
  EXPECT_EQ(contents("statis.dat"), bytes_of(march));
  EXPECT_EQ(entries(), 2u);
}

// The list reached through a link that names no file yet is made where the
// link points; the link stays.
TEST_F(ExtractorRun, AListThroughALinkThatNamesNoFileYet) {
  put("STATIS.DAT", bytes_of(march));
  fs::create_directory(path("lists"));
  fs::create_symlink("lists/marzo.log", path("STATIS.LOG"));
  EXPECT_EQ(run({"/M3"}), 0);
  EXPECT_TRUE(fs::is_symlink(path("STATIS.LOG")));
  EXPECT_NE(contents("lists/marzo.log").find("5 Connessioni."), std::string::npos);
  EXPECT_EQ(failures_.text_, "");
}

TEST_F(ExtractorRun, OutputNamedLikeTheInputInOtherCaseIsRefused) {
  // The next run would find such a listing first and read it as records.
  put("statis.dat", bytes_of(march));
  fs::create_directory(path("sub"));
  for (const char* name : {"/FSTATIS.DAT", "/Fstatis.DAT", "/Fsub/../Statis.Dat"}) {
    SCOPED_TRACE(name);
    screen_.text_.clear();
    EXPECT_EQ(run({"/M3", name}), 1);
    EXPECT_EQ(screen_.text_, banner_text() + march_period + "Non posso creare il file di log.\n");
  }
  EXPECT_EQ(entries(), 2u);
  EXPECT_EQ(run({"/M3", "/Fsub/STATIS.DAT"}), 0);  // another directory is fine
  EXPECT_NE(contents("sub/STATIS.DAT").find("5 Connessioni."), std::string::npos);
}

TEST_F(ExtractorRun, WriteFailures) {
  put("STATIS.DAT", bytes_of(march));
  device_link full(dir_, "/dev/full");
  EXPECT_EQ(run({"/M3", "/Ffull"}), 1);
  EXPECT_EQ(screen_.text_, banner_text() + march_period + "Errore nella scrittura del file full\n");
  EXPECT_EQ(failures_.text_, "zentravo: writing /dev/full: No space left on device\n");
  EXPECT_TRUE(fs::is_symlink(full.link()));
}

TEST_F(ExtractorRun, ReadFailureKeepsTheEarlierList) {
  // Reading the start of one's own address space fails with an I/O error.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP();
  fs::create_symlink("/proc/self/mem", path("STATIS.DAT"));
  put("STATIS.LOG", "last month");
  EXPECT_EQ(run({"/T"}), 1);
  EXPECT_EQ(screen_.text_,
            banner_text() + "Analisi totale log\n" + "Errore nella lettura del file STATIS.DAT\n");
  EXPECT_EQ(failures_.text_,
            "zentravo: reading " + path("STATIS.DAT") + ": Input/output error\n");
  EXPECT_EQ(contents("STATIS.LOG"), "last month");
  EXPECT_EQ(entries(), 2u);
}

// Only an allocation failure is "Errore allocazione memoria.".
TEST(RunCatching, EachFailureSaysWhatItIs) {
  struct {
    const char* what;
    std::function<int()> body;
    int exit_code;
    const char* message;
    const char* failure;
  } cases[] = {
      {"a run", [] { return 0; }, 0, "", ""},
      {"a failed run", [] { return 1; }, 1, "", ""},
      {"out of memory", []() -> int { throw std::bad_alloc(); }, 1,
       "Errore allocazione memoria.\n", "zentravo: out of memory\n"},
      {"another exception", []() -> int { throw std::runtime_error("broken"); }, 1,
       "Errore interno.\n", "zentravo: internal error: broken\n"},
      {"anything else", []() -> int { throw 42; }, 1, "Errore interno.\n",
       "zentravo: internal error\n"},
  };
  for (const auto& c : cases) {
    captured_console screen, failures;
    EXPECT_EQ(run_catching(c.body, screen, &failures), c.exit_code) << c.what;
    EXPECT_EQ(screen.text_, c.message) << c.what;
    EXPECT_EQ(failures.text_, c.failure) << c.what;
  }
}

TEST_F(ExtractorRun, EndsBeforeAnyFile) {
  put("STATIS.DAT", bytes_of(march));
  EXPECT_EQ(run({}), 1);
  EXPECT_EQ(screen_.text_, banner_text() + usage_text());
  screen_.text_.clear();
  clock_.now_ += 86400;  // the 11th
  EXPECT_EQ(run({"/A10"}), 0);
  EXPECT_EQ(screen_.text_, banner_text() +
                               "Modo automatico attivato.\n"
                               "Non trovo il giorno del mese, execuzione annullata.\n");
  EXPECT_FALSE(fs::exists(path("STATIS.LOG")));
  screen_.text_.clear();
  EXPECT_EQ(run({"/A11"}), 0);  // February on the 11th
  EXPECT_EQ(contents("STATIS.LOG").rfind("Analisi log del 2/1998\n", 0), 0u);
}

}  // namespace
}  // namespace zentravo
