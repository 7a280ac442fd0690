#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "errors.h"

namespace morvek {
namespace {

// The options after a command line, as text, or "usage" when it was refused.
std::string outcome_of(const std::vector<std::string>& args) {
  run_options o;
  command_outcome outcome;
  try {
    outcome = parse_command_line(args, o);
  } catch (const fatal_error& failure) {
    EXPECT_EQ(failure.what(), usage_text());
    return "usage";
  }
  std::string text = outcome == command_outcome::build_date ? "date"
                     : outcome == command_outcome::help     ? "help"
                     : outcome == command_outcome::version  ? "version"
                                                            : "run";
  if (o.hide_progress) text += " N";
  if (o.weekly_mode) text += " T";
  if (o.forced_week != 0 || o.first_log_name != " ")
    text += " F" + std::to_string(o.forced_week) + "=" + o.first_log_name + "," +
            o.second_log_name;
  if (o.single_call_mode) text += " U=" + o.single_call;
  return text;
}

TEST(CommandLine, Options) {
  struct {
    std::vector<std::string> args;
    const char* outcome;
  } cases[] = {
      {{}, "run"},
      {{"/T"}, "run T"},
      {{"-t"}, "run T"},
      {{"xT"}, "run T"},
      {{"/n", "/N"}, "run N"},
      {{"/X", "/C"}, "usage"},
      {{"/C", "/X"}, "date"},
      {{"/T", "/C"}, "date T"},  // options before /C have been taken
      {{"/F", "7"}, "run F7=MORVEK.07,MORVEK.08"},
      {{"/F", "123"}, "run F12=MORVEK.12,MORVEK.13"},
      {{"/F", "-1"}, "run F-1=MORVEK.-1,MORVEK.00"},
      {{"/F", "0"}, "run F0=MORVEK.00,MORVEK.01"},
      {{"/F", "99"}, "run F99=MORVEK.99,MORVEK.100"},
      {{"/F", " 7x"}, "run F7=MORVEK.07,MORVEK.08"},
      {{"/F", "ab"}, "usage"},
      {{"/F", "+"}, "usage"},
      {{"/F"}, "usage"},
      {{"/F", "/T"}, "usage"},  // the value is not looked at as an option
      {{"/F", "7", "/F", "9"}, "run F9=MORVEK.09,MORVEK.10"},
      {{"/U", "qz9zzz-1"}, "run U=QZ9ZZZ"},
      {{"/U", "abcdefgh"}, "run U=ABCDEF"},
      {{"/U", "-x"}, "run U="},
      {{"/U"}, "run U="},
      {{"/U", "ab1c", "/U", "#"}, "run U=AB1C"},  // a bad later value keeps the earlier one
      {{"/U", "/T"}, "run U="},                  // consumed as the value
      {{"/U", "/C"}, "run U="},
      {{"/T", "/N", "/U", "qa1abc", "/F", "51"}, "run N T F51=MORVEK.51,MORVEK.52 U=QA1ABC"},
      // Arguments that are neither options of two characters nor values.
      {{"/TN"}, "usage"},
      {{"T"}, "usage"},
      {{""}, "usage"},
      {{"/T", "extra"}, "usage"},
      {{"/Z"}, "usage"},
      // The Unix conventions: --help and --version where an option could
      // stand, several of the letters N, T and C after one '-'.
      {{"--help"}, "help"},
      {{"--version"}, "version"},
      {{"/T", "--help"}, "help T"},
      {{"--version", "/X"}, "version"},
      {{"/X", "--help"}, "usage"},     // left to right, as ever
      {{"/C", "--help"}, "date"},      // not looked at after /C
      {{"/U", "--help"}, "run U="},    // consumed as the value
      {{"/F", "--version"}, "usage"},  // consumed as the value, no number
      {{"-nt"}, "run N T"},
      {{"-TN"}, "run N T"},
      {{"-tnnt", "/F", "5"}, "run N T F5=MORVEK.05,MORVEK.06"},
      {{"-ntc"}, "date N T"},
      {{"-cn"}, "date"},  // /C ends the reading, also within a group
      {{"-nx"}, "usage"},
      {{"-nf", "5"}, "usage"},  // only N, T and C stand in a group
      {{"-nu", "qa1abc"}, "usage"},
      {{"/nt"}, "usage"},
      {{"xnt"}, "usage"},
      {{"-"}, "usage"},
      {{"--"}, "usage"},
      {{"---"}, "usage"},
      {{"-h"}, "usage"},
      {{"--HELP"}, "usage"},
      {{"--help=x"}, "usage"},
      {{"-version"}, "usage"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(outcome_of(c.args), c.outcome) << joined;
  }
}

TEST(CommandLine, Texts) {
  EXPECT_EQ(usage_text(),
            "\n\n        Morvek v3.9i\n\n       Comandi possibili:\n\n"
            "   /N       Non  mostra  elaborazione\n"
            "   /C       Data  di  compilazione eseguibile\n"
            "   /T       log totale settimanale automatico\n"
            "            specificati\n"
            "   /F xx    Forza la ricerca nel file MORVEK.xx\n"
            "   /U call  log per il call specificato\n\n");
  std::string date = build_date_text();
  // "\nCompilato: Jun 20 1998\n": month abbreviation, day, year.
  ASSERT_EQ(date.size(), std::string("\nCompilato: Jun 20 1998\n").size());
  EXPECT_EQ(date.substr(0, 12), "\nCompilato: ");
  EXPECT_EQ(date.back(), '\n');
}

TEST(CommandLine, HelpText) {
  const config_places places{"", "/usr/bin/morvek", "/etc/ax25/fbb"};
  EXPECT_EQ(help_text(places), usage_text() +
                                   "Also: --help (this text), --version, and the letters N, T "
                                   "and C together\nafter one - (-nt is -n -t).\n\n" +
                                   config_places_text(places));
}

TEST(CommandLine, VersionText) {
  // "Morvek v3.9i, built Jun 20 1998" and a line end.
  const std::string version = version_text();
  const std::string start = "Morvek v3.9i, built ";
  ASSERT_EQ(version.size(), start.size() + std::string("Jun 20 1998\n").size()) << version;
  EXPECT_EQ(version.substr(0, start.size()), start);
  EXPECT_EQ(version.substr(start.size()), build_date_text().substr(12));
}

}  // namespace
}  // namespace morvek
