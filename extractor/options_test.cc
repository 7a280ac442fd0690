/*
 * Checks the command-line half of the program: how arguments become a run state, what text the
 * console receives, and which UTC instants bound the chosen month. A table of rows runs through
 * read_arguments, each with a fixed date instead of the system clock, so the outcomes don't depend
 * on the day of the test. The usage, help, version and period texts are compared with literals or
 * with one another. The month windows need a real zone, so their fixture switches the process to
 * Europe/Rome and puts the earlier setting back afterwards.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

namespace zentravo {
namespace {

// Written out again instead of shared with options.cc, so a changed message there fails here. It
// is printed once per /A, before the day check, and therefore also precedes the wrong-day message.
const char automatic[] = "Modo automatico attivato.\n";
const char wrong_day[] = "Non trovo il giorno del mese, execuzione annullata.\n";

// Rows are filled by position, so the order of the fields is part of the table. Rows that don't
// end in `list` put 0, false and "" in the state fields, and these are never compared.
struct arguments_case {
  const char* name;
  std::vector<std::string> arguments;
  calendar_date today;
  arguments_outcome outcome;
  // Checked only when the outcome is `list`:
  int16_t month;
  // The year after the final adjustment, not the one typed or taken from the date: /M4 in March
  // 1998 expects 1997.
  int16_t year;
  // Kept apart from `month` because a later /M changes only the month: /T /M5 ends with total mode
  // on and month 5.
  bool total_mode;
  int16_t columns;
  std::string output_name;
  std::string messages;  // besides the usage text, which `usage` implies
};

// In March there are months on both sides of the current one, so /M3 stays in 1998 while /M4 goes
// back to 1997.
const calendar_date march_10{1998, 3, 10};
// January makes /A cross the year: the month before it is December 1997.
const calendar_date january_10{1998, 1, 10};
const calendar_date january_2{2027, 1, 2};

// Many rows differ only in the order of their arguments, because each argument acts on what the
// earlier ones left. In January 1998, /Y1997 /A sets 1997 and then takes a year off, giving 1996,
// while /A /Y1997 goes to 1997 and is then set to 1997 again. /M12 /T in January 2027 keeps 2027,
// since month 13 is exempt from the step back that /M12 alone would get.
TEST(ReadArguments, Cases) {
  using o = arguments_outcome;
  // The default of run_state::output_name, expected wherever no /F is given.
  const std::string log = "STATIS.LOG";
  const arguments_case cases[] = {
      {"no arguments", {}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"month", {"/M3"}, march_10, o::list, 3, 1998, false, 2, log, ""},
      {"lower case", {"/m3", "/y1997", "/c4", "/fout.txt"}, march_10, o::list, 3, 1997, false, 4,
       "out.txt", ""},
      {"lower /t", {"/t"}, march_10, o::list, 13, 1998, true, 2, log, ""},
      {"/TX and /Q are ignored", {"/TX", "/Q", "/M3"}, march_10, o::list, 3, 1998, false, 2, log,
       ""},
      {"/TX alone chooses nothing", {"/TX"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"digits after the number are ignored", {"/M3x"}, march_10, o::list, 3, 1998, false, 2, log,
       ""},
      {"/Mx has no number", {"/Mx"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/A in March", {"/A"}, march_10, o::list, 2, 1998, false, 2, log, automatic},
      {"/A in January", {"/A"}, january_10, o::list, 12, 1997, false, 2, log, automatic},
      {"/AUTO makes no day check", {"/AUTO"}, march_10, o::list, 2, 1998, false, 2, log,
       automatic},
      {"/Ax makes no day check", {"/Ax"}, march_10, o::list, 2, 1998, false, 2, log, automatic},
      {"/A10 on the 10th", {"/A10"}, march_10, o::list, 2, 1998, false, 2, log, automatic},
      {"/A10 on the 11th", {"/A10"}, {1998, 3, 11}, o::wrong_day, 0, 0, false, 0, "",
       std::string(automatic) + wrong_day},
      {"day check stops the arguments", {"/A10", "/M13"}, {1998, 3, 11}, o::wrong_day, 0, 0, false,
       0, "", std::string(automatic) + wrong_day},
      {"/Y then /A in January", {"/Y1997", "/A"}, january_10, o::list, 12, 1996, false, 2, log,
       automatic},
      {"/A then /Y in January", {"/A", "/Y1997"}, january_10, o::list, 12, 1997, false, 2, log,
       automatic},
      {"each /A in January takes a year", {"/A", "/A"}, january_10, o::list, 12, 1996, false, 2,
       log, std::string(automatic) + automatic},
      {"/M after /A overrides", {"/A", "/M7"}, march_10, o::list, 7, 1998, false, 2, log,
       automatic},
      {"/M0 alone", {"/M0"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/M0 /T", {"/M0", "/T"}, march_10, o::list, 13, 1998, true, 2, log, ""},
      {"/T /M0 chooses no period", {"/T", "/M0"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/M13 even before a valid /M", {"/M13", "/M3"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/M-1", {"/M-1"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/M5 /T", {"/M5", "/T"}, march_10, o::list, 13, 1998, true, 2, log, ""},
      // The headings of a month after March are those of last year's.
      {"/T /M5", {"/T", "/M5"}, march_10, o::list, 5, 1997, true, 2, log, ""},
      {"/C0", {"/M3", "/C0"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/C10", {"/M3", "/C10"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/C1 and /C9", {"/C1", "/M3", "/C9"}, march_10, o::list, 3, 1998, false, 9, log, ""},
      {"/Cx keeps 2", {"/M3", "/Cx"}, march_10, o::list, 3, 1998, false, 2, log, ""},
      {"/Cx keeps an earlier /C", {"/C5", "/Cx", "/M3"}, march_10, o::list, 3, 1998, false, 5, log,
       ""},
      {"/F alone", {"/M3", "/F"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/F and a blank", {"/M3", "/F "}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"/F up to the first blank", {"/M3", "/FMARZO.TXT rest"}, march_10, o::list, 3, 1998, false,
       2, "MARZO.TXT", ""},
      {"later /F overrides", {"/Fa", "/M3", "/Fb"}, march_10, o::list, 3, 1998, false, 2, "b", ""},
      {"/Y98 is the year 98", {"/M3", "/Y98"}, march_10, o::list, 3, 98, false, 2, log, ""},
      {"/Y without a number", {"/M3", "/Y"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"usage stops at the failing argument", {"/A", "/Mx", "/A10"}, march_10, o::usage, 0, 0,
       false, 0, "", automatic},
      {"a lone slash", {"/", "/M3"}, march_10, o::list, 3, 1998, false, 2, log, ""},
      // The Unix way: '-' before the letter, the same options otherwise.
      {"-m -y -c -f", {"-m12", "-y2026", "-c3", "-fout.txt"}, march_10, o::list, 12, 2026, false, 3,
       "out.txt", ""},
      {"-T", {"-T"}, march_10, o::list, 13, 1998, true, 2, log, ""},
      {"-a10 on the 10th", {"-a10"}, march_10, o::list, 2, 1998, false, 2, log, automatic},
      {"-A10 on the 11th", {"-A10"}, {1998, 3, 11}, o::wrong_day, 0, 0, false, 0, "",
       std::string(automatic) + wrong_day},
      {"-m13", {"-m13"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"-f alone", {"-M3", "-f"}, march_10, o::usage, 0, 0, false, 0, "", ""},
      {"both ways mixed", {"/M3", "-Y1997", "/T", "-C1"}, march_10, o::list, 13, 1997, true, 1, log,
       ""},
      {"-tx, --m3, +m3 and a lone dash are ignored", {"-tx", "--m3", "+m3", "-", "-M3"}, march_10,
       o::list, 3, 1998, false, 2, log, ""},
      // A month not yet begun is the one of last year, unless a year or
      // automatic mode is on the command line.
      {"/M12 on 2 January", {"/M12"}, january_2, o::list, 12, 2026, false, 2, log, ""},
      {"-m12 on 2 January", {"-m12"}, january_2, o::list, 12, 2026, false, 2, log, ""},
      {"/M1 on 2 January", {"/M1"}, january_2, o::list, 1, 2027, false, 2, log, ""},
      {"/M4 in March", {"/M4"}, march_10, o::list, 4, 1997, false, 2, log, ""},
      {"/M3 in March", {"/M3"}, march_10, o::list, 3, 1998, false, 2, log, ""},
      {"the last /M counts", {"/M12", "/M3"}, january_2, o::list, 3, 2026, false, 2, log, ""},
      {"/M12 /Y2027", {"/M12", "/Y2027"}, january_2, o::list, 12, 2027, false, 2, log, ""},
      {"/Y2027 /M12", {"/Y2027", "/M12"}, january_2, o::list, 12, 2027, false, 2, log, ""},
      {"/Y in this year", {"/M12", "/Y2027", "/M11"}, january_2, o::list, 11, 2027, false, 2, log,
       ""},
      {"/A /M7 in March", {"/A", "/M7"}, march_10, o::list, 7, 1998, false, 2, log, automatic},
      {"/M7 /A in March", {"/M7", "/A"}, march_10, o::list, 2, 1998, false, 2, log, automatic},
      {"/A /M12 on 2 January", {"/A", "/M12"}, january_2, o::list, 12, 2026, false, 2, log,
       automatic},
      {"/M12 /T", {"/M12", "/T"}, january_2, o::list, 13, 2027, true, 2, log, ""},
      // --help, -h and --version where an option could stand, left to right:
      // the text alone, whatever came before.
      {"--help", {"--help"}, march_10, o::help, 0, 0, false, 0, "", ""},
      {"-h", {"-h"}, march_10, o::help, 0, 0, false, 0, "", ""},
      {"--help after options", {"/A", "/M3", "--help", "/M13"}, march_10, o::help, 0, 0, false, 0,
       "", ""},
      {"a refused option before --help", {"/M13", "--help"}, march_10, o::usage, 0, 0, false, 0,
       "", ""},
      {"the day check before -h", {"/A11", "-h"}, march_10, o::wrong_day, 0, 0, false, 0, "",
       std::string(automatic) + wrong_day},
      {"--version", {"/M3", "--version"}, march_10, o::version, 0, 0, false, 0, "", ""},
      {"-H, /h, --HELP and -help are ignored", {"-H", "/h", "--HELP", "-help", "/M3"}, march_10,
       o::list, 3, 1998, false, 2, log, ""},
      {"/F--help is a name", {"/M3", "/F--help"}, march_10, o::list, 3, 1998, false, 2, "--help",
       ""},
  };
  for (const arguments_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each row is essential: read_arguments resets only the date and the year. A
    // month left by an earlier row would satisfy the period check, and "no arguments" would end in
    // `list` instead of `usage`.
    run_state state;
    // Must start empty too, since messages are appended to it.
    std::string console;
    EXPECT_EQ(read_arguments(c.arguments, c.today, state, console), c.outcome);
    std::string expected = c.messages;
    // The usage text comes after the messages already printed. For /A /Mx /A10 that is one
    // automatic line and then the usage, as the reading stops at /Mx.
    if (c.outcome == arguments_outcome::usage) expected += usage_text();
    // Assigned, not appended: help replaces what the console held, so the /A before --help leaves
    // no automatic line.
    if (c.outcome == arguments_outcome::help) expected = help_text();
    if (c.outcome == arguments_outcome::version) expected = version_text();
    EXPECT_EQ(console, expected);
    // An early return leaves the state half filled, with the period check and the year adjustment
    // not reached, so its fields mean nothing here.
    if (c.outcome != arguments_outcome::list) continue;
    EXPECT_EQ(state.month, c.month);
    EXPECT_EQ(state.year, c.year);
    EXPECT_EQ(state.total_mode, c.total_mode);
    EXPECT_EQ(state.columns, c.columns);
    EXPECT_EQ(state.output_name, c.output_name);
  }
}

TEST(UsageText, TenLinesOf53CharactersAndAnEmptyLine) {
  std::istringstream lines(usage_text());
  std::string line;
  int count = 0;
  // Stops at the first empty line, so a blank line in the middle would show up as a count below
  // ten.
  while (std::getline(lines, line) && !line.empty()) {
    // getline drops the line end, so the 53 characters include the padding blanks but not the
    // newline.
    EXPECT_EQ(line.size(), 53u) << line;
    ++count;
  }
  EXPECT_EQ(count, 10);
  // The first newline ends the tenth line, the second is the empty line.
  EXPECT_EQ(usage_text().substr(usage_text().size() - 2), "\n\n");
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for a prefix.
  EXPECT_EQ(usage_text().rfind("Uso: Zentravo /A ", 0), 0u);
}

// The help text must begin with the usage text unchanged; only the part after it is spelled out
// here.
TEST(HelpAndVersion, Texts) {
  EXPECT_EQ(help_text(),
            usage_text() +
                "Also: -x as /x (-m12 -y2026), -h or --help (this text), --version.\n\n"
                "STATIS.DAT (in any letter case) is read from the current directory, and\n"
                "the list is written to STATIS.LOG there, or to the file that /F names.\n");
  // "Zentravo v1.0, built Jun 20 1998" and a line end.
  const std::string version = version_text();
  const std::string start = "Zentravo v1.0, built ";
  // The build date can't be compared, as options.cc may have been compiled on another day. Its
  // length can: __DATE__ has 11 characters even for a one-digit day, which gives 21 + 11 + 1 = 33.
  // ASSERT stops here on a mismatch, before substr and back rely on the length.
  ASSERT_EQ(version.size(), start.size() + std::string("Jun 20 1998\n").size()) << version;
  EXPECT_EQ(version.substr(0, start.size()), start);
  EXPECT_EQ(version.back(), '\n');
}

TEST(PeriodLine, MonthAndTotal) {
  run_state state;
  state.month = 3;
  // A year below 1000 shows the zero padding to four digits.
  state.year = 98;
  EXPECT_EQ(period_line(state), "Log per 03/0098, Cerco le connesioni....\n");
  // total_mode is still false: the heading follows the month alone, so /T /M5 would be headed as a
  // month.
  state.month = 13;
  EXPECT_EQ(period_line(state), "Analisi totale log\n");
}

// Local midnights in a zone with daylight saving, given as UTC instants.
class MonthWindow : public ::testing::Test {
 protected:
  // zone_ is constructed before SetUp runs, when the earlier TZ still applies, so tzset is needed
  // here for the new value to take effect.
  void SetUp() override {
    const char* old = std::getenv("TZ");
    had_tz_ = old != nullptr;
    // Copied into a string because the setenv below may invalidate the pointer that getenv
    // returned.
    if (had_tz_) old_tz_ = old;
    setenv("TZ", "Europe/Rome", 1);
    tzset();
  }
  // TZ belongs to the whole process, so a value left behind would reach later tests. had_tz_ keeps
  // an unset variable apart from an empty one.
  void TearDown() override {
    if (had_tz_) setenv("TZ", old_tz_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  // Sets month and year directly, without read_arguments, so no year is taken off for a month
  // still to come.
  run_state window_of(int16_t month, int16_t year) {
    run_state state;
    state.month = month;
    state.year = year;
    compute_month_window(zone_, state);
    return state;
  }
  system_time_zone zone_;
  bool had_tz_ = false;
  std::string old_tz_;
};

// The lengths show that the two ends are converted separately: December has 31 days, 2678400
// seconds, March is 3600 shorter and October 3600 longer. December also needs the following month
// to fall in January 1998.
TEST_F(MonthWindow, LocalMidnights) {
  struct {
    int16_t month, year;
    int64_t start, end;
  } cases[] = {
      // 1997-11-30 23:00 UTC (CET) to 1997-12-31 23:00 UTC (CET).
      {12, 1997, 880930800, 883609200},
      // 1998-02-28 23:00 UTC (CET) to 1998-03-31 22:00 UTC (CEST): the
      // month holds the change to summer time.
      {3, 1998, 888706800, 891381600},
      // 1998-09-30 22:00 UTC (CEST) to 1998-10-31 23:00 UTC (CET).
      {10, 1998, 907192800, 909874800},
  };
  for (const auto& c : cases) {
    run_state state = window_of(c.month, c.year);
    EXPECT_EQ(state.window_start, c.start) << c.month << "/" << c.year;
    EXPECT_EQ(state.window_end, c.end) << c.month << "/" << c.year;
  }
}

TEST_F(MonthWindow, YearsOutsideThe32BitRangeStayOutsideIt) {
  // /Y98 and /Y2100 must not wrap into the years of 32-bit times.
  run_state old = window_of(3, 98);
  // The end is the later bound, so together with the next check it places the whole window before
  // the 32-bit range.
  EXPECT_LT(old.window_end, int64_t{INT32_MIN});
  // Also proves that the conversion succeeded: on failure both bounds are set to the same minimum,
  // and start would not be less than end.
  EXPECT_LT(old.window_start, old.window_end);
  run_state later = window_of(3, 2100);
  // For a late year the start is the bound to test, as the end lies beyond it.
  EXPECT_GT(later.window_start, int64_t{INT32_MAX});
  EXPECT_LT(later.window_start, later.window_end);
}

}  // namespace
}  // namespace zentravo
