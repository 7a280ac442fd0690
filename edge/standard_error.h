// Standard error beside standard output: a failure's line on a line of its
// own.
//
// Where both streams go to the same place (a terminal, a cron mail, a file
// or a pipe given `2>&1`), a line on standard error follows whatever
// standard output showed last. A message that ends within a line, such as
// the one of a bad first configuration line ("es: QZ9ZZZ 10 SI 5000" and a
// bell), would have it glued on: the line then begins with a line end of
// its own. Standard output's bytes stay as they are, and apart from that
// one line end, so do those of standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "edge/console.h"

namespace edge {

// Whether the descriptors `a` and `b` write to the same place: the same
// file, pipe or terminal.
bool same_place(int a, int b);

// Standard error (`err`) beside the console of standard output (`output`,
// which writes to `out`). Each text is written at once, standard output's
// buffer flushed first so that the two come in the order they were written.
class error_console final : public console {
 public:
  explicit error_console(const console& output, std::FILE* out = stdout,
                         std::FILE* err = stderr);
  void print(std::string_view text) override;

 private:
  const console& output_;
  std::FILE* out_;
  std::FILE* err_;
  bool same_place_;
  // Standard output's length when our last text was written: while it has
  // not grown, the last byte of the place is ours.
  bool written_ = false;
  uint64_t output_bytes_then_ = 0;
};

}  // namespace edge
