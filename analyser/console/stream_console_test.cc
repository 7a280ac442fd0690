/*
 * Checks the consoles by the exact bytes they write. Each console test builds a console on a
 * temporary file inside an inner block, drives it with a series of calls and reads the file back
 * only after the block has ended, so whatever the console writes on destruction is caught too.
 * Where a console takes a clock, the test supplies the time itself, so the counter's pace does not
 * depend on the machine. The last two tests check the text conversion and the locale rule alone.
 */
#include "console/stream_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace morvek {
namespace {

// A console's output, caught in a temporary file.
class caught_output {
 public:
  caught_output() : file_(std::tmpfile()) {}
  ~caught_output() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string text() {
    // The console writes through this same stream, so buffered bytes are pushed out and the
    // position is set back to the start; without that the read would begin where the writing
    // stopped.
    std::fflush(file_);
    std::string out;
    std::rewind(file_);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
      out.append(buffer, got);
    return out;
  }

 private:
  std::FILE* file_;
};

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

TEST(PlainConsole, PlacementsBecomeLineEndsAndTheCounterComesOncePerPass) {
  caught_output out;
  {
    plain_console screen(out.file());
    screen.clear_screen();
    screen.print_cp437("\n\xdb\xdf\xdb\n");
    screen.move_to(8, 1);  // at the start of a line: nothing
    screen.print("Log in esame : ");
    screen.set_colour(135);
    screen.print_coloured("MORVEK.50");
    screen.print("  attendi....");
    // The output stands after "attendi....", so this placement is the line end expected before
    // "Start scansione".
    screen.move_to(9, 1);
    screen.print("Start scansione: 21/12/26 ore: 00.05\n");
    for (int i = 1; i <= 3; ++i) {
      screen.move_to(10, 1);
      screen.show_line_count(i);
    }
    screen.end_of_pass();
    screen.move_to(8, 1);
    screen.print("Log in esame : MORVEK.51  attendi....");
    screen.end_of_pass();  // nothing counted in this pass
    screen.move_to(11, 1);
    screen.move_to(11, 1);  // a second placement adds nothing
    screen.print("Stop\n");
    screen.flush();
  }
  EXPECT_EQ(out.text(),
            "\n\xdb\xdf\xdb\nLog in esame : MORVEK.50  attendi....\n"
            "Start scansione: 21/12/26 ore: 00.05\nNumero linee elaborate 3 \n"
            "Log in esame : MORVEK.51  attendi....\nStop\n");
}

TEST(AnsiConsole, RowsColourAndBoxCharacters) {
  caught_output out;
  int64_t now = 0;
  {
    ansi_console screen(out.file(), true, [&now] { return now; });
    screen.clear_screen();
    screen.print_cp437("\xdb\xdf\xdc\xb3!");
    screen.move_to(8, 1);
    screen.print("Log: ");
    screen.print_coloured("MORVEK.50");
    // The text coloured before this call is expected bare; the one after it is wrapped in the
    // sequence for blinking white on black and a reset.
    screen.set_colour(135);
    screen.print_coloured("MORVEK.51");
    for (int i = 0; i < 5; ++i) screen.move_to(10, 1);  // /N: placements only
    screen.move_to(11, 1);
    screen.print("Stop");
  }
  EXPECT_EQ(out.text(),
            "\x1b[H\x1b[2J\xe2\x96\x88\xe2\x96\x80\xe2\x96\x84\xe2\x94\x82!"
            "\x1b[8;1HLog: MORVEK.50\x1b[0;5;37;40mMORVEK.51\x1b[0m\x1b[11;1HStop");
}

TEST(AnsiConsole, BoxBytesStayAsTheyAreOnATerminalOfAnotherCharacterSet) {
  caught_output out;
  {
    ansi_console screen(out.file(), false, [] { return int64_t{0}; });
    screen.print_cp437("\xdb\xdf");
  }
  EXPECT_EQ(out.text(), "\xdb\xdf");
}

TEST(AnsiConsole, CounterIsRedrawnAtMostTenTimesASecondAndEndsOnItsLastValue) {
  caught_output out;
  int64_t now = 0;
  {
    ansi_console screen(out.file(), true, [&now] { return now; });
    for (int i = 1; i <= 10000; ++i) {
      // Time runs from 0 to 1000 ms, so one draw per 100 ms makes about eleven, and the last value
      // may add one: hence the upper bound of 12.
      now = i / 10;  // 10 lines a millisecond: one second in all
      screen.move_to(10, 1);
      screen.show_line_count(i);
    }
    screen.end_of_pass();
  }
  std::string text = out.text();
  int draws = occurrences(text, "\x1b[10;1HNumero linee elaborate ");
  EXPECT_GE(draws, 5);
  EXPECT_LE(draws, 12);
  EXPECT_EQ(text.substr(text.size() - std::string("10000 ").size()), "10000 ");
}

TEST(AnsiConsole, CounterBehindIsDrawnBeforeAnythingElse) {
  caught_output out;
  int64_t now = 0;
  {
    ansi_console screen(out.file(), true, [&now] { return now; });
    screen.move_to(10, 1);
    screen.show_line_count(1);  // the first is drawn at once
    screen.move_to(10, 1);
    screen.show_line_count(2);  // too soon
    // The clock stands still at 0, so count 2 comes out only because other output follows, and it
    // must precede the move to row 11.
    screen.move_to(11, 1);
    screen.print("Stop");
  }
  EXPECT_EQ(out.text(),
            "\x1b[10;1HNumero linee elaborate 1 \x1b[10;1HNumero linee elaborate 2 "
            "\x1b[11;1HStop");
}

TEST(ConsoleText, Cp437AsUtf8) {
  EXPECT_EQ(cp437_to_utf8("A\xdb\xdc\xdf\xb3\xc4\xda\xbf"),
            "A\xe2\x96\x88\xe2\x96\x84\xe2\x96\x80\xe2\x94\x82\xe2\x94\x80\xe2\x94\x8c"
            "\xe2\x94\x90");
  // Both ends of the upper half: 0x80 becomes U+00C7 and 0xFF the no-break space U+00A0, two bytes
  // each where the box characters take three.
  EXPECT_EQ(cp437_to_utf8("\x80\xff"), "\xc3\x87\xc2\xa0");
}

TEST(ConsoleText, Utf8Locale) {
  struct {
    const char *all, *ctype, *lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "it_IT.UTF-8", true}, {nullptr, nullptr, "en_US.utf8", true},
      {"C", nullptr, "en_US.UTF-8", false},    {"", "it_IT.UTF-8", "C", true},
      {nullptr, nullptr, nullptr, false},      {"", "", "POSIX", false},
  };
  // A null pointer must not be streamed as a C string, so unset variables are shown as "-" in a
  // failure message.
  for (const auto& c : cases)
    EXPECT_EQ(locale_is_utf8(c.all, c.ctype, c.lang), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
        << (c.lang ? c.lang : "-");
}

}  // namespace
}  // namespace morvek
