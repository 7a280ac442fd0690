// The screen of the analyser, behind an interface so that the core runs in
// tests without a terminal: the console of the edge, with rows, colours and
// the line counter.
//
// Rows and columns count from 1. Only print() is required: the rest has
// defaults that suit a plain text stream, so that a recording console of a
// test needs nothing more.
#pragma once

#include <cstdint>
#include <string_view>

#include "edge/console.h"
#include "edge/text_format.h"

namespace morvek {

class console : public edge::console {
 public:
  void printf(const char* format, ...) EDGE_PRINTF(2, 3);

  // Text in code page 437, such as the banner box.
  virtual void print_cp437(std::string_view text) { print(text); }

  virtual void clear_screen() {}
  virtual void move_to(int /*row*/, int /*column*/) {}

  // The text colour of print_coloured(), as a PC text attribute (7 is light
  // grey on black, +128 blinking). It stays until it is set again.
  virtual void set_colour(int /*attribute*/) {}
  virtual void print_coloured(std::string_view text) { print(text); }

  // The line counter of row 10 has reached `lines`; called after every
  // counted line. The console decides when it is drawn.
  virtual void show_line_count(int64_t /*lines*/) {}
  // A pass over a log file has ended.
  virtual void end_of_pass() {}

  // Everything shown so far is out.
  virtual void flush() {}
};

}  // namespace morvek
