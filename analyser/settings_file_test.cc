/*
 * Checks the settings reader against real files in temporary directories. A program_dir stands for
 * the directory of the program; read() writes a MORVEK.CFG into it, runs read_settings and turns a
 * fatal_error into its message, so that a case compares one string and then looks at the settings.
 * The larger tests are tables of file texts with the result wanted, and build those texts from a
 * shared tail of good lines. The rest cover the detail text, files from other systems, read errors
 * and the search for the file.
 */
#include "settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "errors.h"

namespace morvek {
namespace {

namespace fs = std::filesystem;

// Owns a directory for one test and removes it with its contents at the end of the scope. The
// program itself is not created there: its path serves just to find the configuration beside it.
class program_dir {
 public:
  program_dir() {
    static int serial = 0;
    // The process id keeps test processes running at once apart, and the serial number keeps the
    // directories within one process apart.
    path_ = fs::temp_directory_path() /
            ("settings_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    fs::create_directories(path_);
  }
  ~program_dir() { fs::remove_all(path_); }
  std::string program() const { return (path_ / "morvek").string(); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const std::string good_tail =
    "log/\nMAIL.IN\nPORTA PORTB\nREPORT.TXT\nECHO\nQA1SYS\n0 FILE 1 2 3 4 5\n-STOP-\n";

// Empty when the settings were read, else the message.
std::string read(program_dir& dir, const std::string& text, settings& config) {
  // Replaces the file of an earlier call on the same directory, while config keeps whatever that
  // call stored.
  dir.write("MORVEK.CFG", text);
  try {
    read_settings(config, dir.program());
  } catch (const fatal_error& failure) {
    return failure.what();
  }
  // Empty can stand for success because the messages of the reader are not empty.
  return {};
}

TEST(Settings, AGoodFile) {
  program_dir dir;
  settings c;
  // A comment and an empty line come first, and si, log and -stop- are in lower case, so this also
  // covers line counting and letter case. The line after -stop- would be a bad one if it were
  // read.
  ASSERT_EQ(read(dir,
                 "# settings\n\nqz9zzz 12 si 5000\n/var/fbb/log\n/var/fbb/mail.in\n"
                 "PORT1 PORT2 PORT3 PORT4 PORT5 PORT6 PORT7 PORT8 PORT9 PORT10\nrapporto.txt\nECHO CALLBOOK\nAB1C QZ9ZZZ\n"
                 "1 log 1 2 3 4 5\n-stop-\n0 QZ9ZZZ NOT READ HERE\n",
                 c),
            "");
  EXPECT_EQ(c.config_path, (dir.path() / "MORVEK.CFG").string());
  EXPECT_EQ(c.bbs_callsign, "QZ9ZZZ");
  EXPECT_EQ(c.attempt_limit, 12);
  EXPECT_TRUE(c.partial_user_log);
  EXPECT_EQ(c.line_prefix, ' ');
  EXPECT_EQ(c.random_size_limit, 5000);
  EXPECT_EQ(c.log_dir, "/var/fbb/log/");
  EXPECT_EQ(c.import_file, "/var/fbb/mail.in");
  // Words are stored from slot 1 on, so slot 0 still shows the default.
  EXPECT_EQ(c.port_names[0], "  ???? ");
  EXPECT_EQ(c.port_names[1], "PORT1");
  EXPECT_EQ(c.port_names[9], "PORT9");  // the tenth word has no port
  EXPECT_EQ(c.report_file, "rapporto.txt");
  EXPECT_EQ(c.pg_names[0], "ECHO");
  EXPECT_EQ(c.pg_names[1], "CALLBOOK");
  EXPECT_EQ(c.pg_names[2], "");
  // Padded with blanks to six characters; a call that already has six, like the next one, is
  // unchanged.
  EXPECT_EQ(c.excluded_calls[0], "AB1C  ");
  EXPECT_EQ(c.excluded_calls[1], "QZ9ZZZ");
  EXPECT_EQ(c.excluded_calls[2], "");
  EXPECT_EQ(c.box_style, 1);
  EXPECT_EQ(c.box_char, ' ');
  EXPECT_EQ(c.user_log_mode, log_mode::log);
  EXPECT_EQ(c.read_limit, 1);
  EXPECT_EQ(c.written_limit, 2);
  EXPECT_EQ(c.killed_limit, 3);
  EXPECT_EQ(c.yapp_down_limit, 4);
  EXPECT_EQ(c.yapp_up_limit, 5);
}

// Each row gives a text that must be read without a message and a check of the fields it is about.
// The rows cover optional and oversized fields, directory ends, words split by width, and line
// ends.
TEST(Settings, EachLine) {
  struct {
    const char* what;
    std::string text;
    std::function<bool(const settings&)> check;
  } cases[] = {
      {"three fields are enough; NO leaves the defaults", "QZ9ZZZ 10 NO\n" + good_tail,
       [](const settings& c) {
         // SI is what turns partial_user_log on and makes the prefix a blank, so after NO both
         // show the values a new settings object has.
         return c.random_size_limit == 0 && !c.partial_user_log && c.line_prefix == '\xff';
       }},
      {"another SINO word is no SI", "QZ9ZZZ 10 SINO 7\n" + good_tail,
       [](const settings& c) { return !c.partial_user_log && c.random_size_limit == 7; }},
      {"a long callsign is kept whole", "QZ9ZZZABC 10 SI\n" + good_tail,
       [](const settings& c) { return c.bbs_callsign == "QZ9ZZZABC"; }},
      {"numbers beyond 16 bits are kept", "QZ9ZZZ 40000 SI 70000\n" + good_tail,
       [](const settings& c) { return c.attempt_limit == 40000 && c.random_size_limit == 70000; }},
      {"a path of 500 characters is read whole",
       "QZ9ZZZ 10 SI\n" + std::string(500, 'd') + "\nM\nP\nR\nE\nX\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) { return c.log_dir == std::string(500, 'd') + "/"; }},
      {"a huge limit is held at the largest number", "QZ9ZZZ 99999999999 SI\n" + good_tail,
       [](const settings& c) { return c.attempt_limit == 2147483647; }},
      {"log directory with its final separator",
       "QZ9ZZZ 10 SI\n/var/fbb/log/\nM\nP\nR\nE\nX\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) { return c.log_dir == "/var/fbb/log/"; }},
      {"a DOS directory's final backslash", "QZ9ZZZ 10 SI\nC:\\FBB\\LOG\\\nM\nP\nR\nE\nX\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) { return c.log_dir == "C:\\FBB\\LOG/"; }},
      {"a line of blanks is no comment: the root", "QZ9ZZZ 10 SI\n   \nM\nP\nR\nE\nX\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) { return c.log_dir == "/" && c.import_file == "M"; }},
      {"a port word of 11 characters goes on into the next port",
       "QZ9ZZZ 10 SI\nlog\nM\nABCDEFGHIJK SECOND\nR\nE\nX\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) {
         // ABCDEFGHIJK is cut at nine characters and JK takes port 2, which pushes SECOND to port
         // 3. Port 4 gets no word and keeps its default.
         return c.port_names[1] == "ABCDEFGHI" && c.port_names[2] == "JK" &&
                c.port_names[3] == "SECOND" && c.port_names[4] == "  ???? ";
       }},
      {"PG names of at most 8, excluded calls of at most 6 characters",
       "QZ9ZZZ 10 SI\nlog\nM\nP\nR\nLONGNAME12 X\nqz9zzzab c\n0 FILE 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) {
         // LONGNAME12 is cut after eight characters and qz9zzzab after six. The pieces ab and c
         // are padded to six, the letters keep their case, and the slot after them stays empty,
         // not blank-filled.
         return c.pg_names[0] == "LONGNAME" && c.pg_names[1] == "12" && c.pg_names[2] == "X" &&
                c.excluded_calls[0] == "qz9zzz" && c.excluded_calls[1] == "ab    " &&
                c.excluded_calls[2] == "c     " && c.excluded_calls[3].empty();
       }},
      {"box style 2 and FILE in lower case",
       "QZ9ZZZ 10 SI\nlog\nM\nP\nR\nE\nX\n2 file 0 0 0 0 0\n-STOP-\n",
       [](const settings& c) { return c.box_char == '\xff' && c.user_log_mode == log_mode::file; }},
      {"directives after -STOP- are not read",
       "QZ9ZZZ 10 SI\n" + good_tail + "garbage\n\x01\x02\n",
       [](const settings& c) { return c.report_file == "REPORT.TXT"; }},
      {"CR LF line ends", "# x\r\nQZ9ZZZ 10 SI\r\nlog\r\nM\r\nP\r\nR\r\nE\r\nX\r\n0 FILE 0 0 0 0 0\r\n-STOP-\r\n",
       [](const settings& c) { return c.log_dir == "log/" && c.report_file == "R"; }},
  };
  for (const auto& c : cases) {
    // A new directory and new settings for each row, so that no value left by an earlier row can
    // satisfy a check.
    program_dir dir;
    settings config;
    EXPECT_EQ(read(dir, c.text, config), "") << c.what;
    EXPECT_TRUE(c.check(config)) << c.what;
  }
}

TEST(Settings, ErrorsNameTheLineOfTheFile) {
  const std::string line1_error =
      "\nErrore alla linea %d, servono 4 parametri\nNominativo BBS\nSoglia controllo upload\n"
      "log parziale users SI / NO\nNumero random per forward\nes: QZ9ZZZ 10 SI 5000\x07";
  auto line1 = [&line1_error](int n) {
    std::string text = line1_error;
    return text.replace(text.find("%d"), 2, std::to_string(n));
  };
  const std::string tail7 = "log\nM\nP\nR\nE\nX\n";
  struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"first line after three comments", "# a\n#\n\nQZ9ZZZ 10\n" + tail7, line1(4)},
      {"a callsign that is no word", "-QZ9ZZZ 10 SI\n", line1(1)},
      {"no number", "QZ9ZZZ SI 10\n", line1(1)},
      {"a blank before # is no comment", "  # comment\n", line1(1)},
      {"line 8 with six values", "QZ9ZZZ 10 SI\n" + tail7 + "# c\n0 FILE 1 2 3 4\n",
       "\nErrore alla linea 9 servono 7 campi !\x07\n"},
      {"line 8 box style is one digit", "QZ9ZZZ 10 SI\n" + tail7 + "12 FILE 1 2 3 4 5\n",
       "\nErrore alla linea 8 servono 7 campi !\x07\n"},
      {"line 8 with neither LOG nor FILE", "QZ9ZZZ 10 SI\n" + tail7 + "0 LOGS 1 2 3 4 5\n",
       "\nErrore alla linea 8 flag utili: LOG o FILE !\x07\n"},
      {"line 8 with FILES", "QZ9ZZZ 10 SI\n" + tail7 + "0 FILES 1 2 3 4 5\n",
       "\nErrore alla linea 8 servono 7 campi !\x07\n"},
      {"no -STOP-", "QZ9ZZZ 10 SI\n" + tail7 + "0 FILE 1 2 3 4 5\nSTOP\n",
       "\n\nErrore nel file di configurazione\nNon trovo il parametro -STOP-\n\x07\n"},
      {"-STOP- with more after it", "QZ9ZZZ 10 SI\n" + tail7 + "0 FILE 1 2 3 4 5\n-STOP-X\n",
       "\n\nErrore nel file di configurazione\nNon trovo il parametro -STOP-\n\x07\n"},
      {"eight lines", "QZ9ZZZ 10 SI\n" + tail7 + "0 FILE 1 2 3 4 5\n# end\n",
       "\n!!Attenzione: trovate 8 linee, ne occorrono 9\n\x07"},
      {"an empty file", "", "\n!!Attenzione: trovate 0 linee, ne occorrono 9\n\x07"},
      {"comments only", "#\n\n#\n", "\n!!Attenzione: trovate 0 linee, ne occorrono 9\n\x07"},
  };
  for (const auto& c : cases) {
    program_dir dir;
    settings config;
    EXPECT_EQ(read(dir, c.text, config), c.message) << c.what;
  }
}

// The line on standard error names the file whose line it is: one of three
// places may be read.
TEST(Settings, TheLineOnStandardErrorNamesTheFile) {
  const std::string tail7 = "log\nM\nP\nR\nE\nX\n";
  struct {
    std::string text;
    std::string detail;  // after the path
  } cases[] = {
      {"# a\nQZ9ZZZ 10\n",
       ", line 2: the BBS callsign, the attempt limit and SI or NO are needed (the random size "
       "may follow)"},
      {"QZ9ZZZ 10 SI\n" + tail7 + "0 FILE 1 2\n",
       ", line 8: 7 values are needed: the box style, LOG or FILE and five limits"},
      {"QZ9ZZZ 10 SI\n" + tail7 + "0 LOGS 1 2 3 4 5\n",
       ", line 8: the second value is LOGS, not LOG or FILE"},
      {"QZ9ZZZ 10 SI\n" + tail7 + "0 FILE 1 2 3 4 5\n\nSTOP\n",
       ", line 10: the ninth configuration line is not -STOP-, which ends the settings"},
      {"QZ9ZZZ 10 SI\n" + tail7, ": 7 configuration lines, 9 are needed (the ninth is -STOP-)"},
  };
  for (const auto& c : cases) {
    program_dir dir;
    dir.write("MORVEK.CFG", c.text);
    settings config;
    try {
      read_settings(config, dir.program());
      // Reached when nothing was thrown; without it a text wrongly accepted would pass unnoticed.
      ADD_FAILURE() << c.text << ": no failure";
    } catch (const fatal_error& failure) {
      EXPECT_EQ(failure.detail(), (dir.path() / "MORVEK.CFG").string() + c.detail) << c.text;
    }
  }
}

// A configuration carried over from DOS or Windows: Notepad's byte-order mark
// and a DOS editor's end-of-file byte used to fail line 1 and the line of the
// mark.
TEST(Settings, FilesFromDosAndWindows) {
  const std::string good =
      "QZ9ZZZ 10 SI\r\nlog/\r\nMAIL.IN\r\nP\r\nR\r\nE\r\nX\r\n0 FILE 1 2 3 4 5\r\n-STOP-\r\n";
  // The mark alone, the end-of-file byte alone, then both, with the mark in front of a comment and
  // the end byte doubled.
  for (const std::string& text :
       {"\xEF\xBB\xBF" + good, good + "\x1A", "\xEF\xBB\xBF# c\r\n" + good + "\x1A\x1A"}) {
    program_dir dir;
    settings config;
    EXPECT_EQ(read(dir, text, config), "");
    EXPECT_EQ(config.bbs_callsign, "QZ9ZZZ");
    EXPECT_EQ(config.import_file, "MAIL.IN");
  }
  // Line numbers stay those of the file, and nothing after the mark counts.
  program_dir dir;
  settings config;
  EXPECT_EQ(read(dir, "\xEF\xBB\xBF#\n-QZ9ZZZ\n", config).substr(0, 24),
            "\nErrore alla linea 2, se");
  // The end byte opens the third line, so two lines are counted although good ones follow it.
  EXPECT_EQ(read(dir, "QZ9ZZZ 10 SI\nlog/\n\x1AMAIL.IN\nP\nR\nE\nX\n0 FILE 1 2 3 4 5\n-STOP-\n",
                 config),
            "\n!!Attenzione: trovate 2 linee, ne occorrono 9\n\x07");
}

// A configuration that cannot be read to its end is a failure of its own,
// not a file of too few lines.
TEST(Settings, AReadError) {
  // Reading this file fails with an input/output error.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP();
  settings config;
  try {
    // Goes past read_settings, which would look for MORVEK.CFG. The file can be opened, so the
    // failure comes from the check after the reading loop.
    read_settings_file(config, "/proc/self/mem");
    ADD_FAILURE() << "no failure";
  } catch (const fatal_error& failure) {
    EXPECT_EQ(failure.what(),
              std::string("\nErrore nella lettura del file /proc/self/mem\n\x07\n"));
    EXPECT_EQ(failure.detail(), "reading /proc/self/mem: Input/output error");
  }
}

TEST(Settings, EarlierLinesAreTakenBeforeAFailure) {
  program_dir dir;
  settings config;
  read(dir, "QZ9ZZZ 10 SI\nlog\nM\nP\nR\nE\nX\n0 LOGS 1 2 3 4 5\n", config);
  EXPECT_EQ(config.bbs_callsign, "QZ9ZZZ");
  EXPECT_EQ(config.report_file, "R");
}

TEST(Settings, TheFileBesideTheProgram) {
  program_dir dir;
  settings config;
  // Missing: the message names the path where it was looked for.
  EXPECT_THROW(read_settings(config, dir.program()), fatal_error);
  // That it throws is checked just above, so this second call is there for the message.
  try {
    read_settings(config, dir.program());
  } catch (const fatal_error& failure) {
    EXPECT_EQ(std::string(failure.what()),
              "Spiacente non riesco ad aprire " + (dir.path() / "MORVEK.CFG").string() + "\x07\n");
  }
  // Written in another letter case.
  dir.write("morvek.cfg", "QZ9ZZZ 10 SI\n" + good_tail);
  read_settings(config, dir.program());
  // The path stored is the one found on disk, not the upper-case name that was looked for.
  EXPECT_EQ(config.config_path, (dir.path() / "morvek.cfg").string());
  EXPECT_EQ(config.bbs_callsign, "QZ9ZZZ");
  // The exact name comes first.
  dir.write("MORVEK.CFG", "QA1BBS 10 SI\n" + good_tail);
  read_settings(config, dir.program());
  // The two files differ in their callsign, which shows the one that was read.
  EXPECT_EQ(config.bbs_callsign, "QA1BBS");
  // A directory of that name cannot be read.
  program_dir other;
  fs::create_directory(other.path() / "MORVEK.CFG");
  // Just the type is checked, so it does not matter whether opening or reading the directory
  // fails.
  EXPECT_THROW(read_settings(config, other.program()), fatal_error);
}

TEST(Settings, ConfigPathOfProgramPaths) {
  // No such directory exists, so these two calls show the path built when the search finds
  // nothing. The second has backslashes, which must also end the directory part.
  EXPECT_EQ(config_path_for("/nonexistent/dir/morvek"), "/nonexistent/dir/MORVEK.CFG");
  EXPECT_EQ(config_path_for("C:\\nonexistent\\MORVEK.EXE"), "C:\\nonexistent\\MORVEK.CFG");
  EXPECT_EQ(normalized_log_dir("log"), "log/");
  // A final backslash is replaced, not followed by a second separator. These results are for a
  // platform whose separator is a slash.
  EXPECT_EQ(normalized_log_dir("log\\"), "log/");
  EXPECT_EQ(normalized_log_dir(""), "/");
}

}  // namespace
}  // namespace morvek
