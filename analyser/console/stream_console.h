// The consoles of standard output.
//
// On a terminal the screen is drawn as the rows say: ANSI sequences clear
// it, place the cursor and set the colour, the banner's code page 437 bytes
// become Unicode box characters when the terminal speaks UTF-8, and the line
// counter is redrawn at most about ten times a second.
//
// Anywhere else (a pipe, a file, a cron mail) the output is plain lines:
// no escape sequence at all, a cursor placement becomes a line end when the
// output is not at the start of a line, and the line counter is written once
// at the end of each pass that counted a line. Every text is written byte
// for byte.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"

namespace morvek {

// The text of the line counter of row 10.
std::string line_count_text(int64_t lines);

// Code page 437 text as UTF-8.
std::string cp437_to_utf8(std::string_view text);

// Whether the locale variables name a UTF-8 character set (the first one set
// of LC_ALL, LC_CTYPE and LANG decides). Null pointers are unset variables.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang);

class plain_console final : public console {
 public:
  explicit plain_console(std::FILE* out) : out_(out) {}
  void print(std::string_view text) override;
  void move_to(int row, int column) override;
  void show_line_count(int64_t lines) override;
  void end_of_pass() override;
  void flush() override;
  const edge::output_position* position() const override { return &position_; }

 private:
  std::FILE* out_;
  edge::output_position position_;
  bool count_pending_ = false;
  int64_t count_ = 0;
};

class ansi_console final : public console {
 public:
  // `milliseconds` is a steady clock for the counter's pace.
  ansi_console(std::FILE* out, bool utf8, std::function<int64_t()> milliseconds);
  ~ansi_console() override;
  void print(std::string_view text) override;
  void print_cp437(std::string_view text) override;
  void clear_screen() override;
  void move_to(int row, int column) override;
  void set_colour(int attribute) override;
  void print_coloured(std::string_view text) override;
  void show_line_count(int64_t lines) override;
  void end_of_pass() override;
  void flush() override;
  const edge::output_position* position() const override { return &position_; }

 private:
  void write(std::string_view text);
  void draw_count();
  // Draws a counter that is behind and makes a requested cursor placement,
  // before anything else is written.
  void prepare();

  std::FILE* out_;
  edge::output_position position_;
  bool utf8_;
  std::function<int64_t()> milliseconds_;
  int colour_ = -1;  // the terminal's own until set
  bool move_pending_ = false;
  int row_ = 1;
  int column_ = 1;
  bool count_dirty_ = false;
  int64_t count_ = 0;
  int until_check_ = 1;
  int64_t last_draw_ = 0;
  bool drawn_once_ = false;
};

// The console for standard output as it is now: ansi_console on a terminal
// that acts on escape sequences, plain_console otherwise.
std::unique_ptr<console> make_stdout_console();

}  // namespace morvek
