// The outputs made ahead of their turn (the page of every station, the data
// file and the history it reads) against the same run made each at its
// turn: the same files, byte for byte, the same screen, warnings, failure
// and import file, and nothing else left behind, on threads or not.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console/test_console.h"
#include "edge/text_format.h"
#include "errors.h"
#include "messages/directives.h"
#include "run.h"
#include "test_support.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// 2026-12-22 08:00:00 UTC.
constexpr int64_t december_22 = 1797926400;

// A week of three stations on two ports, as the BBS logs it.
std::string week_log() {
  std::string log;
  auto line = [&log](int day, int hour, int minute, int channel, const std::string& text) {
    log += edge::strprintf("12%02d%02d%02d00%02d%s\r\n", day, hour, minute, channel, text.c_str());
  };
  for (int day = 15; day <= 21; ++day) {
    line(day, 2, 0, 3, "CC QF1BBS-0");
    line(day, 2, 1, 3, "MW 20" + std::to_string(day) + "B F:QX1XX T:ALL@WW [1000] S:Bollettino");
    line(day, 2, 20, 3, "XC");
    line(day, 9, 0, 1, "CA QA1AAA-0");
    line(day, 9, 1, 1, "MR 10" + std::to_string(day));
    line(day, 9, 10, 1, "XA");
    line(day, 20, 0, 2, "CB QB2BBB-0");
    line(day, 20, 1, 2, "YD C:\\FBB\\YAPP\\KEPS.TXT");
    line(day, 20, 5, 2, "XB");
  }
  return log;
}

// Every file under `dir` (the log folder and the program's settings left
// out), by its path within it; a folder as "<dir>".
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name == "log" || name.rfind("log/", 0) == 0 || name == "MORVEK.CFG") continue;
    files[name] = entry.is_directory() ? "<dir>" : read_file(entry.path().string());
  }
  return files;
}

struct outcome {
  std::string failure, screen, warnings;
  std::map<std::string, std::string> files;
};

// The directive lines `directives` ("@" standing for the BBS folder), a
// preparation of the folder, and a run in the given mode.
outcome run_in(const fs::path& dir, const std::string& directives,
               void (*prepare)(const fs::path&), early_output_mode mode) {
  fs::remove_all(dir);
  fs::create_directories(dir / "log");
  std::string lines = directives;
  for (std::string::size_type at; (at = lines.find('@')) != std::string::npos;)
    lines.replace(at, 1, dir.string());
  write_file((dir / "MORVEK.CFG").string(),
             "QZ9ZZZ 1 NO 0\n" + (dir / "log").string() + "/\n" + (dir / "MAIL.IN").string() +
                 "\nVHF UHF LINK\n" + (dir / "REPORT.TXT").string() +
                 "\nNONE\nNOBODY\n1 FILE 99 99 99 99 99\n-STOP-\n" + lines);
  write_file((dir / "log/MORVEK.51").string(), week_log());
  if (prepare != nullptr) prepare(dir);
  run_state state;
  test_console screen, warnings;
  fixed_clock clock(december_22);
  run_environment environment{screen, clock, (dir / "morvek").string(), "", "", {}, &warnings};
  environment.early_outputs = mode;
  outcome result;
  // In the BBS folder, as from cron: the per-station logs are made there.
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  try {
    run(state, {"/T", "/F", "51"}, environment);
  } catch (const fatal_error& failure) {
    result.failure = failure.what();
  }
  fs::current_path(was);
  result.screen = screen.transcript;
  result.warnings = warnings.transcript;
  result.files = files_under(dir);
  return result;
}

struct config_case {
  const char* what;
  const char* directives;
  void (*prepare)(const fs::path&);
  bool fails;
};

void make_folder_of_page(const fs::path& dir) { fs::create_directories(dir / "www"); }
void old_outputs(const fs::path& dir) {
  write_file((dir / "settimana.html").string(), "the page of last week\n");
  write_file((dir / "settimana.json").string(), "{}\n");
  ::chmod((dir / "settimana.html").c_str(), 0640);
}
void folder_is_a_file(const fs::path& dir) { write_file((dir / "notafolder").string(), "x"); }

const config_case config_cases[] = {
    {"every directive, the history before the data",
     "1 ALL    COMPLETO Rapporto $G di $C del $D\n"
     "0 ALL    COMPLETO Rapporto breve\n"
     "1 ALL    PAGINA @/settimana.html\n"
     "0 QA1AAA PAGINA @/stazione.html\n"
     "1 QA1AAA PARZIALE Statistiche $T di $C\n"
     "1 QB2BBB VERIFICA\n"
     "1 ALL    STORICO @/storico.html\n"
     "1 ALL    DATI @/settimana.json\n",
     nullptr, false},
    {"the data before the history, earlier files in place",
     "1 ALL    DATI @/settimana.json\n"
     "1 ALL    STORICO @/storico.html\n"
     "0 ALL    PAGINA @/settimana.html\n",
     old_outputs, false},
    {"the page in a folder of its own, without the history",
     "1 ALL    PAGINA @/www/settimana.html\n"
     "0 ALL    DATI @/www/settimana.json\n",
     make_folder_of_page, false},
    {"the page named like the report, after a bulletin of it",
     "1 ALL    COMPLETO Rapporto\n"
     "1 ALL    PAGINA @/REPORT.TXT\n",
     nullptr, false},
    {"the page and the data named like the import file",
     "1 ALL    COMPLETO Rapporto\n"
     "1 ALL    PAGINA @/MAIL.IN\n"
     "1 ALL    DATI @/MAIL.IN\n",
     nullptr, false},
    {"one path for three directives: the last one wins",
     "1 ALL    PAGINA @/uno.html\n"
     "1 ALL    DATI @/uno.html\n"
     "0 QA1AAA PAGINA @/uno.html\n",
     nullptr, false},
    {"a station page first, then the page of every station at its path",
     "0 QA1AAA PAGINA @/uno.html\n"
     "1 ALL    PAGINA @/uno.html\n",
     nullptr, false},
    {"the page at the log of a VERIFICA before it, and after it",
     "1 QA1AAA VERIFICA\n"
     "1 ALL    PAGINA @/QA1AAA.LOG\n"
     "1 ALL    DATI @/QB2BBB.LOG\n"
     "1 QB2BBB VERIFICA\n",
     nullptr, false},
    {"two pages of every station",
     "1 ALL    PAGINA @/tutto.html\n"
     "0 ALL    PAGINA @/breve.html\n",
     nullptr, false},
    {"the page in a folder that is not there: nothing posted",
     "1 ALL    COMPLETO Rapporto\n"
     "1 ALL    PAGINA @/www/settimana.html\n"
     "1 ALL    DATI @/settimana.json\n",
     nullptr, true},
    {"the data in a folder that is a file",
     "1 ALL    PAGINA @/settimana.html\n"
     "1 ALL    STORICO @/storico.html\n"
     "1 ALL    DATI @/notafolder/settimana.json\n"
     "1 ALL    COMPLETO Rapporto\n",
     folder_is_a_file, true},
    {"a failure before the turn of the page and of the data",
     "1 ALL    COMPLETO Rapporto\n"
     "1 QA1AAA VERIFICA\n"
     "0 QA1AAA PAGINA @/nowhere/stazione.html\n"
     "1 ALL    PAGINA @/settimana.html\n"
     "1 ALL    STORICO @/storico.html\n"
     "1 ALL    DATI @/settimana.json\n",
     nullptr, true},
    {"a bad directive line: no directive at all",
     "1 ALL    PAGINA @/settimana.html\n"
     "x\n",
     nullptr, true},
};

TEST(EarlyOutputs, TheSameRunWithAndWithoutThreads) {
  scratch_directory scratch("early_outputs_test");
  const fs::path dir = scratch.path() / "bbs";
  time_zone utc("UTC");
  for (const config_case& c : config_cases) {
    SCOPED_TRACE(c.what);
    const outcome before = run_in(dir, c.directives, c.prepare, early_output_mode::off);
    EXPECT_EQ(!before.failure.empty(), c.fails) << before.failure;
    for (early_output_mode mode : {early_output_mode::at_turn, early_output_mode::on_threads}) {
      SCOPED_TRACE(mode == early_output_mode::at_turn ? "at its turn" : "on threads");
      const outcome after = run_in(dir, c.directives, c.prepare, mode);
      EXPECT_EQ(after.failure, before.failure);
      EXPECT_EQ(after.screen, before.screen);
      EXPECT_EQ(after.warnings, before.warnings);
      EXPECT_EQ(after.files, before.files);  // no temporary file among them either
      // The mode of a page that replaced one is the earlier page's.
      struct stat info;
      if (::stat((dir / "settimana.html").c_str(), &info) == 0 && c.prepare == old_outputs) {
        EXPECT_EQ(info.st_mode & 0777, 0640u);
      }
    }
  }
}

TEST(EarlyOutputs, TheRunsMadeDoWhatTheirLinesSay) {
  // The table above compares runs with each other: here, that they are
  // runs worth comparing.
  scratch_directory scratch("early_outputs_test");
  const fs::path dir = scratch.path() / "bbs";
  time_zone utc("UTC");
  const outcome run = run_in(dir, config_cases[0].directives, nullptr,
                             early_output_mode::on_threads);
  ASSERT_EQ(run.failure, "");
  for (const char* name : {"REPORT.TXT", "MAIL.IN", "settimana.html", "stazione.html",
                           "storico.html", "settimana.json", "QB2BBB.LOG"})
    EXPECT_EQ(run.files.count(name), 1u) << name;
  EXPECT_NE(run.files.at("settimana.html").find("QB2BBB"), std::string::npos);
  EXPECT_NE(run.files.at("settimana.json").find("QA1AAA"), std::string::npos);
  EXPECT_NE(run.files.at("settimana.json").find("\"history\""), std::string::npos);

  // A failure before the page's turn: the page made ahead is not left, not
  // even as a temporary file, and nothing is posted.
  const outcome failed = run_in(dir, config_cases[11].directives, nullptr,
                                early_output_mode::on_threads);
  EXPECT_NE(failed.failure, "");
  EXPECT_EQ(failed.files.count("settimana.html"), 0u);
  EXPECT_EQ(failed.files.count("settimana.json"), 0u);
  EXPECT_EQ(failed.files.count("MAIL.IN"), 0u);
  for (const auto& file : failed.files) EXPECT_NE(file.first[0], '.') << file.first;
}

TEST(EarlyOutputs, TheStationIndexIsBuiltOnceAndFoundInFromTwoThreads) {
  // The page of every station looks up the stations over the limits on its
  // thread while the directives look up theirs.
  statistics_tables tables;
  std::vector<std::string> calls;
  for (int i = 0; i < 2000; ++i) {
    calls.push_back(edge::strprintf("Q%05d", i));
    tables.user_list.push_back(station(calls.back(), 1 + i % 3));
    if (i % 7 == 0) tables.user_list.push_back(station(calls.back(), 5));
  }
  shared_station_index shared;
  std::vector<std::size_t> seen[2];
  auto look_up = [&](int which) {
    for (int round = 0; round < 3; ++round)
      for (std::size_t i = which; i < calls.size(); i += 1 + which)
        seen[which].push_back(shared.get(tables).find(calls[i]).users.size());
  };
  std::thread other(look_up, 1);
  look_up(0);
  other.join();
  for (int which : {0, 1}) {
    std::vector<std::size_t> expected;
    for (int round = 0; round < 3; ++round)
      for (std::size_t i = which; i < calls.size(); i += 1 + which)
        expected.push_back(find_station(tables, calls[i]).users.size());
    EXPECT_EQ(seen[which], expected);
  }
  EXPECT_EQ(&shared.get(tables), &shared.get(tables));
}

}  // namespace
}  // namespace morvek
