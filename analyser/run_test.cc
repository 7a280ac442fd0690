#include "run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "command_line.h"
#include "console/test_console.h"
#include "errors.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// 2026-12-22 08:00:00 UTC.
constexpr int64_t december_22 = 1797926400;

std::string banner() {
  return "\n\xdb" + std::string(43, '\xdf') + "\xdb\n" + "\xdb" + std::string(25, ' ') +
         "Morvek v3.9i" + std::string(6, ' ') + "\xdb\n" +
         "\xdb Packet Address QZ9ZZZ@QZ9ZZZ.ITA.EU" + std::string(7, ' ') + "\xdb\n" + "\xdb" +
         std::string(43, '\xdc') + "\xdb\n";
}

// What the screen showed up to the end of the scan; later phases may add to
// it.
std::string scan_screen(const test_console& screen, const std::string& expected) {
  return screen.transcript.substr(0, expected.size());
}

// A BBS directory with the program "in" it, and a run there.
class bbs_bench {
 public:
  bbs_bench() : clock_(december_22), utc_("UTC") {
    static int serial = 0;
    dir_ = fs::temp_directory_path() /
           ("run_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(dir_ / "log");
    write("MORVEK.CFG",
          "QZ9ZZZ 10 NO\n" + (dir_ / "log").string() + "\n" + (dir_ / "MAIL.IN").string() +
              "\nPORTA PORTB\n" + (dir_ / "REPORT.TXT").string() +
              "\nNONE\nNOBODY\n2 LOG 99 99 99 99 99\n-STOP-\n");
    write("log/MORVEK.50", "122012000003SI\r\n");
    write("log/MORVEK.51", "122112000003SI\r\n122112010003SI\r\n");
    touch("log/MORVEK.50", december_22 - 7 * 86400);
    touch("log/MORVEK.51", december_22);
  }
  ~bbs_bench() { fs::remove_all(dir_); }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  void touch(const std::string& name, int64_t when) {
    struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ::utimensat(AT_FDCWD, (dir_ / name).c_str(), times, 0);
  }
  const fs::path& dir() const { return dir_; }
  void set_now(int64_t now) { clock_.set(now); }

  // Empty after a complete run, else the message it failed with.
  std::string run_with(const std::vector<std::string>& args) {
    run_environment environment{screen, clock_, (dir_ / "morvek").string(), config_variable,
                                system_config_dir, {}, &warnings};
    try {
      run(state, args, environment);
    } catch (const fatal_error& failure) {
      return failure.what();
    }
    return {};
  }

  run_state state;
  test_console screen;
  test_console warnings;          // standard error
  std::string config_variable;    // MORVEK_CFG
  std::string system_config_dir;  // none

 private:
  fixed_clock clock_;
  time_zone utc_;
  fs::path dir_;
};

TEST(Run, DailyRun) {
  bbs_bench bench;
  EXPECT_EQ(bench.run_with({}), "");
  std::string expected = "<clear><cp437>" + banner() +
                         "<8,1>Log in esame : {MORVEK.50}  attendi....<end of pass>"
                         "<8,1>Log in esame : {MORVEK.51}  attendi...."
                         "<9,1>Start scansione: 21/12/26 ore: 12.00\n<10,1><10,1><end of pass>";
  EXPECT_EQ(scan_screen(bench.screen, expected), expected);
  const run_state& s = bench.state;
  EXPECT_EQ(s.options.period_word, "giornaliero");
  EXPECT_EQ(s.options.yesterday_mmdd, "1221");
  EXPECT_EQ(s.totals.lines_counted, 2);
  EXPECT_EQ(s.totals.resets, 2);
  // After the per-user logs the directives write in FILE mode with blank
  // box characters, whatever the settings say.
  EXPECT_EQ(s.config.user_log_mode, log_mode::file);
  EXPECT_EQ(s.config.box_char, ' ');
}

TEST(Run, WeeklySingleCallRun) {
  bbs_bench bench;
  EXPECT_EQ(bench.run_with({"/t", "/U", "qa1abc", "/n"}), "");
  std::string expected = "<clear><cp437>" + banner() +
                         "Log totale\nEsame log per: QA1ABC\n"
                         "<8,1>Log in esame : {MORVEK.50}  attendi...."
                         "<9,1>Start scansione: 20/12/26 ore: 12.00\n<10,1><end of pass>"
                         "<8,1>Log in esame : {MORVEK.51}  attendi....<10,1><10,1><end of pass>";
  EXPECT_EQ(scan_screen(bench.screen, expected), expected);
  const run_state& s = bench.state;
  EXPECT_EQ(s.options.period_word, "settimanale");
  EXPECT_EQ(bench.screen.counts_shown, 0);
  // /U makes no report, no logs and no directives: the settings stay.
  EXPECT_EQ(s.config.user_log_mode, log_mode::log);
  EXPECT_EQ(s.config.box_char, '\xff');
}

TEST(Run, ForcedWeekSkipsTheChoiceUnlessBelowOne) {
  bbs_bench bench;
  bench.write("log/MORVEK.07", "122112000003SI\r\n122112010003SI\r\n122112020003SI\r\n");
  bench.touch("log/MORVEK.07", december_22 - 30 * 86400);
  EXPECT_EQ(bench.run_with({"/F", "7"}), "");
  EXPECT_EQ(bench.state.options.first_log_name, "MORVEK.07");
  EXPECT_EQ(bench.state.totals.lines_counted, 3);

  bbs_bench zero;
  fs::remove(zero.dir() / "log/MORVEK.50");
  EXPECT_EQ(zero.run_with({"/F", "0"}), "\nNon trovo il file di log\n\x07\n");
  // The choice replaced the second name; the first stays MORVEK.00.
  EXPECT_EQ(zero.state.options.first_log_name, "MORVEK.00");
  EXPECT_EQ(zero.state.options.second_log_name, "MORVEK.51");
}

// Whatever name the BBS gave it, the sample log of a real BBS gives the same
// report, by date and with /F 51, as under MORVEK.51; the screen shows the
// name as it is.
TEST(Run, TheSampleLogUnderEveryName) {
  const std::string sample = read_file(MORVEK_SAMPLE_LOG);
  ASSERT_FALSE(sample.empty()) << MORVEK_SAMPLE_LOG;
  std::string reference_report, reference_screen;
  for (const char* name : {"MORVEK.51", "fbblog26.51", "FBBLOG26.51", "fbblog.51"}) {
    for (bool forced : {false, true}) {
      bbs_bench bench;
      fs::remove(bench.dir() / "log/MORVEK.50");
      fs::remove(bench.dir() / "log/MORVEK.51");
      bench.write(std::string("log/") + name, sample);
      bench.set_now(december_22 + 86400);  // the day after the log
      std::vector<std::string> args = {"/N"};
      if (forced) args = {"/N", "/F", "51"};
      ASSERT_EQ(bench.run_with(args), "") << name << (forced ? " /F 51" : "");
      std::string report = read_file((bench.dir() / "REPORT.TXT").string());
      std::string screen = bench.screen.transcript;
      std::string shown = "{" + std::string(name) + "}";
      ASSERT_NE(screen.find(shown), std::string::npos) << name;
      screen.replace(screen.find(shown), shown.size(), "{name}");
      if (reference_report.empty()) {
        reference_report = report;
        reference_screen = screen;
        EXPECT_GT(bench.state.totals.lines_counted, 50);
      }
      EXPECT_EQ(report, reference_report) << name << (forced ? " /F 51" : "");
      EXPECT_EQ(screen, reference_screen) << name << (forced ? " /F 51" : "");
    }
  }
}

// The weekly report of a week across the new year: the first and last line
// counted, each with its own year; January 2028 of fbblog28.01 and the week
// in progress of fbblog29.01 count nothing.
TEST(Run, TheWeeklyReportAcrossTheNewYear) {
  bbs_bench bench;
  fs::remove(bench.dir() / "log/MORVEK.50");
  fs::remove(bench.dir() / "log/MORVEK.51");
  bench.write("log/fbblog28.52", "010112000003SI\r\n123012000003SI\r\n");
  bench.write("log/fbblog28.01",
              "010209000003SI\r\n010821300003SI\r\n123109000003SI\r\n123110000003SI\r\n");
  bench.write("log/fbblog29.01",
              "010100000003SI\r\n010621300003SI\r\n010712000003SI\r\n010800100003SI\r\n");
  constexpr int64_t january_8_2029 = 1862553600;  // 08:00 UTC
  bench.touch("log/fbblog28.52", january_8_2029 - 9 * 86400);
  bench.touch("log/fbblog28.01", january_8_2029 - 8 * 86400);
  bench.touch("log/fbblog29.01", january_8_2029);
  bench.set_now(january_8_2029);
  ASSERT_EQ(bench.run_with({"/N", "/T"}), "");
  EXPECT_EQ(bench.state.totals.lines_counted, 4);
  EXPECT_EQ(bench.state.totals.resets, 4);
  const std::string report = read_file((bench.dir() / "REPORT.TXT").string());
  EXPECT_NE(report.find("settimanale"), std::string::npos);
  EXPECT_NE(report.find("\ndal 31/12/28 ore: 09.00 al 06/01/29 ore: 21.30\n"), std::string::npos)
      << report.substr(0, 200);
}

TEST(Run, SettingsComeBeforeTheCommandLine) {
  bbs_bench bench;
  EXPECT_EQ(bench.run_with({"/C"}), "");
  EXPECT_EQ(bench.screen.transcript, build_date_text());  // and nothing else

  bbs_bench bad;
  bad.write("MORVEK.CFG", "QZ9ZZZ\n");
  std::string message = bad.run_with({"/X"});
  EXPECT_EQ(message.substr(0, 26), "\nErrore alla linea 1, serv");
  fs::remove(bad.dir() / "MORVEK.CFG");
  EXPECT_EQ(bad.run_with({"/C"}),
            "Spiacente non riesco ad aprire " + (bad.dir() / "MORVEK.CFG").string() + "\x07\n");
  EXPECT_EQ(bad.screen.transcript, "");
}

// /C checks the directive lines too, so that a typo is found before a run
// posts what comes before it, and warns about folders that are not there.
TEST(Run, TheCheckOfTheConfiguration) {
  bbs_bench bad_directive;
  bad_directive.write("MORVEK.CFG", read_file((bad_directive.dir() / "MORVEK.CFG").string()) +
                                        "1 QZ9ZZZ COMPLETO Rapporto\n1 QZ9ZZZ PARZIALE\n");
  EXPECT_EQ(bad_directive.run_with({"/C"}).substr(0, 22), "\nERRORE: alla linea 11");
  EXPECT_EQ(bad_directive.screen.transcript, "");
  EXPECT_FALSE(fs::exists(bad_directive.dir() / "MAIL.IN"));

  bbs_bench good;
  EXPECT_EQ(good.run_with({"/C"}), "");
  EXPECT_EQ(good.screen.transcript, build_date_text());
  EXPECT_EQ(good.warnings.transcript, "");

  bbs_bench folders;
  const std::string dir = folders.dir().string();
  // The report's directory is a file.
  folders.write("MORVEK.CFG", "QZ9ZZZ 10 NO\n" + dir + "/nolog\n" + dir + "/nomail/MAIL.IN\nP\n" +
                                  dir + "/MAIL.IN/REPORT.TXT\nNONE\nNOBODY\n" +
                                  "2 LOG 9 9 9 9 9\n-STOP-\n");
  folders.write("MAIL.IN", "");
  EXPECT_EQ(folders.run_with({"/C"}), "");
  EXPECT_EQ(folders.screen.transcript, build_date_text());  // the exit code stays
  EXPECT_EQ(folders.warnings.transcript,
            "morvek: warning: log directory " + dir + "/nolog/: No such file or directory\n"
            "morvek: warning: report " + dir + "/MAIL.IN/REPORT.TXT: cannot create a file in " +
                dir + "/MAIL.IN: Not a directory\n"
            "morvek: warning: import file " + dir + "/nomail/MAIL.IN: cannot create a file in " +
                dir + "/nomail: No such file or directory\n");
}

// The whole run takes its settings and its directives from the one file
// found: the one MORVEK_CFG names, with no other place when it is missing,
// or the system-wide one when there is none beside the program.
TEST(Run, TheConfigurationOfEachPlace) {
  bbs_bench named;
  named.config_variable = (named.dir() / "missing.cfg").string();
  EXPECT_EQ(named.run_with({"/C"}),
            "Spiacente non riesco ad aprire " + named.config_variable + "\x07\n");

  // The ids worked out by hand for 21 December 2026 (messages/message_id.h).
  for (const auto& [place, id] : {std::pair<const char*, const char*>{"variable", "2612212DMCAH"},
                                  {"system", "261221GO8F2O"}}) {
    bbs_bench bench;
    bool variable = place == std::string("variable");
    fs::path moved = bench.dir() / (variable ? "own.cfg" : "etc/morvek.cfg");
    fs::create_directories(moved.parent_path());
    std::string settings = read_file((bench.dir() / "MORVEK.CFG").string());
    fs::remove(bench.dir() / "MORVEK.CFG");
    write_file(moved.string(), settings + "1 QZ9ZZZ COMPLETO " + place + "\n");
    if (variable)
      bench.config_variable = moved.string();
    else
      bench.system_config_dir = (bench.dir() / "etc").string();
    EXPECT_EQ(bench.run_with({}), "") << place;
    EXPECT_EQ(bench.state.config.config_path, moved.string()) << place;
    std::string bulletin = read_file((bench.dir() / "MAIL.IN").string());
    EXPECT_EQ(bulletin, "\n#\nS  QZ9ZZZ < QZ9ZZZ $" + std::string(id) + "\n" + place + "\n" +
                            read_file((bench.dir() / "REPORT.TXT").string()) + "\n/EX\n#\n")
        << place;
  }
}

// --help and --version answer before any configuration is read: with none
// anywhere, and with a bad one.
TEST(Run, HelpAndVersionBeforeTheConfiguration) {
  for (const char* config : {"", "QZ9ZZZ\n"}) {
    bbs_bench bench;
    if (*config)
      bench.write("MORVEK.CFG", config);
    else
      fs::remove(bench.dir() / "MORVEK.CFG");
    bench.system_config_dir = (bench.dir() / "etc").string();
    EXPECT_EQ(bench.run_with({"/T", "--help", "/X"}), "") << config;
    EXPECT_EQ(bench.screen.transcript,
              help_text({"", (bench.dir() / "morvek").string(), bench.system_config_dir}));
    bench.screen.transcript.clear();
    EXPECT_EQ(bench.run_with({"--version"}), "") << config;
    EXPECT_EQ(bench.screen.transcript, version_text());
    // Options are read left to right: a refused one before --help is
    // refused once the configuration has been read, as before.
    bench.screen.transcript.clear();
    EXPECT_NE(bench.run_with({"/X", "--help"}), "") << config;
    EXPECT_EQ(bench.screen.transcript, "");
  }
}

TEST(Run, LettersTogether) {
  bbs_bench bench;
  EXPECT_EQ(bench.run_with({"-nt"}), "");
  EXPECT_TRUE(bench.state.options.hide_progress);
  EXPECT_TRUE(bench.state.options.weekly_mode);
  EXPECT_EQ(bench.state.options.period_word, "settimanale");
}

TEST(Run, UsageBeforeTheScreen) {
  bbs_bench bench;
  EXPECT_EQ(bench.run_with({"/T", "/X"}), usage_text());
  EXPECT_EQ(bench.screen.transcript, "");
}

TEST(Run, YesterdayInLocalTime) {
  struct {
    const char* tz;
    int64_t now;
    const char* mmdd;
    const char* yy;
  } cases[] = {
      {"UTC", december_22, "1221", "26"},
      {"UTC", 1798763400, "1231", "26"},          // 2027-01-01 00:30 UTC
      {"Europe/Rome", 1798759800, "1231", "26"},  // 2027-01-01 00:30 in Rome
      {"Europe/Rome", 1798846200, "0101", "27"},  // 2027-01-02 00:30 in Rome
      {"America/New_York", 1798763400, "1230", "26"},  // 2026-12-31 19:30 there
      // The days the clocks change: yesterday is still the day before.
      {"Europe/Rome", 1774823400, "0329", "26"},  // 2026-03-30 00:30, after a 23-hour day
      {"Europe/Rome", 1774819800, "0328", "26"},  // 2026-03-29 23:30, during it
      {"Europe/Rome", 1792967400, "1024", "26"},  // 2026-10-25 23:30, late on a 25-hour day
  };
  for (const auto& c : cases) {
    time_zone zone(c.tz);
    run_options options;
    set_yesterday(options, c.now);
    EXPECT_EQ(options.yesterday_mmdd, c.mmdd) << c.tz << " " << c.now;
    EXPECT_EQ(options.yesterday_yy, c.yy) << c.tz << " " << c.now;
  }
}

TEST(Run, BannerBox) {
  std::string text = banner_text();
  EXPECT_EQ(text, banner());
  // Four lines of 45 characters after the opening line end.
  std::size_t start = 1;
  for (int line = 0; line < 4; ++line) {
    std::size_t end = text.find('\n', start);
    EXPECT_EQ(end - start, 45u) << line;
    start = end + 1;
  }
  EXPECT_EQ(start, text.size());
}

// The history of the weeks (STORICO) is read on threads beside the scan and
// shows nothing on the screen: a run with it shows what the same run without
// it shows, and a log it cannot read is told once on standard error, the
// run going on as ever.
TEST(Run, TheHistoryBesideTheScanShowsNothingAndTellsAnUnreadableLogOnce) {
  std::string screens[2];
  for (int with_history = 0; with_history < 2; ++with_history) {
    bbs_bench bench;
    fs::create_symlink("/proc/self/mem", bench.dir() / "log/fbblog26.49");
    if (with_history) {
      std::ifstream in(bench.dir() / "MORVEK.CFG", std::ios::binary);
      std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bench.write("MORVEK.CFG",
                  config + "1 ALL    STORICO " + (bench.dir() / "storico.html").string() + "\n");
    }
    EXPECT_EQ(bench.run_with({"/T"}), "");
    screens[with_history] = bench.screen.transcript;
    EXPECT_EQ(fs::exists(bench.dir() / "storico.html"), with_history == 1);
    EXPECT_EQ(bench.warnings.transcript,
              with_history ? "morvek: warning: the history of the weeks stopped reading " +
                                 (bench.dir() / "log/fbblog26.49").string() +
                                 ": Input/output error; its weeks lack the rest of its lines\n"
                           : "");
  }
  EXPECT_EQ(screens[1], screens[0]);
  EXPECT_NE(screens[0].find("MORVEK.51"), std::string::npos);
}

}  // namespace
}  // namespace morvek
