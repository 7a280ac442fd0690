/*
 * Checks the pieces that keep a line on standard error from being glued to standard output's text.
 * The first two tests take the parts alone: the position counted from the texts written, and the
 * comparison of two descriptors. The later ones run an error_console over real files in a scratch
 * directory and compare the bytes that arrive. They need a system with POSIX descriptors, pipes
 * and /dev/null.
 */
#include "edge/standard_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "edge/test_files.h"

namespace edge {
namespace {

TEST(OutputPosition, TheLastByteWrittenDecides) {
  struct {
    std::vector<std::string> texts;
    bool at_line_start;
    uint64_t bytes;
  } cases[] = {
      {{}, true, 0},
      {{"one\n"}, true, 4},
      {{"one\n", "two"}, false, 7},
      {{"es: QZ9ZZZ 10 SI 5000\x07"}, false, 22},
      // A bell after the line end is a byte after it all the same.
      {{"\nErrore\n\x07"}, false, 9},
      {{"two", ""}, false, 3},  // nothing written leaves it as it was
      {{"two", "\n"}, true, 4},
  };
  for (const auto& c : cases) {
    output_position position;
    // The position builds up over the texts of a case: "one\n" and "two" give 4 + 3 = 7 bytes, and
    // the last byte, an "o", leaves it within a line.
    for (const std::string& text : c.texts) position.wrote(text);
    EXPECT_EQ(position.at_line_start(), c.at_line_start) << c.texts.size();
    EXPECT_EQ(position.bytes(), c.bytes);
  }
}

TEST(SamePlace, FilesPipesAndDevices) {
  scratch_directory scratch{"standard_error_test"};
  const std::string log = scratch.path("cron.log");
  const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // A second open, unlike a dup, gives an open file of its own, so only the device and inode
  // numbers can show that both are the same file.
  const int file_again = ::open(log.c_str(), O_WRONLY | O_APPEND);
  const int other_file = ::open(scratch.path("other.log").c_str(), O_WRONLY | O_CREAT, 0644);
  const int null_device = ::open("/dev/null", O_WRONLY);
  int pipe_ends[2], other_pipe[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::pipe(other_pipe), 0);
  const int pipe_copy = ::dup(pipe_ends[1]);
  ASSERT_GE(file, 0);
  ASSERT_GE(file_again, 0);
  ASSERT_GE(other_file, 0);
  ASSERT_GE(null_device, 0);
  struct {
    const char* what;
    int a, b;
    bool same;
  } cases[] = {
      {"a descriptor and its copy (2>&1)", pipe_ends[1], pipe_copy, true},
      {"the same file opened twice (>log 2>>log)", file, file_again, true},
      {"two files", file, other_file, false},
      {"two pipes", pipe_ends[1], other_pipe[1], false},
      {"a file and a device", file, null_device, false},
      {"a descriptor that is not open", file, 1000, false},
  };
  // The descriptor 1000 is expected not to be open: fstat fails on it, and same_place then answers
  // false.
  for (const auto& c : cases) EXPECT_EQ(same_place(c.a, c.b), c.same) << c.what;
  for (int fd : {file, file_again, other_file, null_device, pipe_ends[0], pipe_ends[1],
                 other_pipe[0], other_pipe[1], pipe_copy})
    ::close(fd);
}

// Standard output's console: what it writes goes to `out`, and it follows
// where its text stands, as the programs' consoles do.
class output_console final : public console {
 public:
  explicit output_console(std::FILE* out) : out_(out) {}
  void print(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), out_);  // buffered: flushed by the error console
    position_.wrote(text);
  }
  // Without a position error_console never adds a line end, so this override is what the tests of
  // both streams together depend on.
  const output_position* position() const override { return &position_; }

 private:
  std::FILE* out_;
  output_position position_;
};

// Each step: standard output's text, or (beginning with "morvek:") a line
// on standard error.
struct streams_case {
  const char* what;
  std::vector<std::string> steps;
  std::string together;  // both streams in one file
  std::string apart;     // standard error alone, in a file of its own
};

// In the last case "attendi...." leaves the position at 11 bytes within a line, so the first
// warning gets a line end before it. "more" raises the count to 15, which differs from the 11
// remembered, and the second warning gets one too. Where two warnings follow each other the count
// stands still, and the second gets none.
TEST(ErrorConsole, ALineOfItsOwnWhereBothStreamsMeet) {
  const streams_case cases[] = {
      {"a message that ends within a line",
       {"\nErrore alla linea 1\nes: QZ9ZZZ 10 SI 5000\x07", "morvek: typo.cfg, line 1: x\n"},
       "\nErrore alla linea 1\nes: QZ9ZZZ 10 SI 5000\x07\nmorvek: typo.cfg, line 1: x\n",
       "morvek: typo.cfg, line 1: x\n"},
      {"a message that ends a line",
       {"Spiacente non riesco ad aprire MORVEK.CFG\x07\n", "morvek: no configuration\n"},
       "Spiacente non riesco ad aprire MORVEK.CFG\x07\nmorvek: no configuration\n",
       "morvek: no configuration\n"},
      {"a bell after the message's line end",
       {"\nErrore nella scrittura del file X\n\x07", "morvek: writing X: full\n"},
       "\nErrore nella scrittura del file X\n\x07\nmorvek: writing X: full\n",
       "morvek: writing X: full\n"},
      {"nothing on standard output", {"morvek: out of memory\n"}, "morvek: out of memory\n",
       "morvek: out of memory\n"},
      {"two lines after a text within a line: one line end",
       {"Log in esame : fbblog26.51  attendi....", "morvek: warning: a\n",
        "morvek: warning: b\n", "\nStart"},
       "Log in esame : fbblog26.51  attendi....\nmorvek: warning: a\nmorvek: warning: b\n\nStart",
       "morvek: warning: a\nmorvek: warning: b\n"},
      {"standard output goes on within a line, then another line",
       {"attendi....", "morvek: warning: a\n", "more", "morvek: warning: b\n"},
       "attendi....\nmorvek: warning: a\nmore\nmorvek: warning: b\n",
       "morvek: warning: a\nmorvek: warning: b\n"},
  };
  for (const streams_case& c : cases) {
    // Apart, the same steps must add nothing to standard error: the two files differ, so
    // same_place is false whatever the position says.
    for (bool together : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (together ? ", together" : ", apart"));
      scratch_directory scratch{"standard_error_test"};
      const std::string out_path = scratch.path("out");
      const std::string err_path = together ? out_path : scratch.path("err");
      // Appended to, as a shell's >> would, so that neither stream writes
      // over the other.
      std::FILE* out = std::fopen(out_path.c_str(), "a");
      std::FILE* err = std::fopen(err_path.c_str(), "a");
      ASSERT_NE(out, nullptr);
      ASSERT_NE(err, nullptr);
      {
        output_console screen(out);
        // This keeps a reference to `screen`, which is therefore declared first and destroyed
        // last.
        error_console errors(screen, out, err);
        for (const std::string& step : c.steps) {
          // Searching backwards from position 0 can match only at the very start, so this asks
          // whether the step begins with the prefix.
          if (step.rfind("morvek:", 0) == 0)
            errors.print(step);
          else
            screen.print(step);
        }
      }
      // Closing writes out what is still buffered, such as a last step on standard output with no
      // error line after it to flush it; the files are read only after that.
      std::fclose(out);
      std::fclose(err);
      if (together) {
        EXPECT_EQ(read_file(out_path), c.together);
      } else {
        EXPECT_EQ(read_file(err_path), c.apart);
      }
    }
  }
}

// A console that does not follow its text gets no line end before the line.
TEST(ErrorConsole, AnOutputThatDoesNotSayWhereItStands) {
  // position() is not overridden here, so the console's own default is what error_console gets.
  class silent final : public console {
   public:
    void print(std::string_view) override {}
  } screen;
  scratch_directory scratch{"standard_error_test"};
  std::FILE* both = std::fopen(scratch.path("both").c_str(), "a");
  ASSERT_NE(both, nullptr);
  {
    error_console errors(screen, both, both);
    // Written past the console, straight to the stream. Both streams are the same one here, so the
    // place is the same and only the lack of a position holds the line end back.
    std::fputs("within a line", both);
    errors.print("zentravo: x\n");
  }
  std::fclose(both);
  EXPECT_EQ(read_file(scratch.path("both")), "within a linezentravo: x\n");
}

}  // namespace
}  // namespace edge
