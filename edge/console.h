// Where a program's texts go: standard output, behind an interface so that a
// run can be tested without a terminal. The analyser's screen builds on it.
#pragma once

#include <cstdint>
#include <string_view>

namespace edge {

// How far the text of a console has come: what a line on standard error
// beside it needs, to stand on a line of its own (edge/standard_error.h).
class output_position {
 public:
  // After `text` has been written.
  void wrote(std::string_view text) {
    if (text.empty()) return;
    bytes_ += text.size();
    at_line_start_ = text.back() == '\n';
  }
  // Nothing written yet, or the last byte written a line end.
  bool at_line_start() const { return at_line_start_; }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
  bool at_line_start_ = true;
};

class console {
 public:
  virtual ~console() = default;
  // The text as it is, byte for byte.
  virtual void print(std::string_view text) = 0;
  // Where the text written so far stands; null for a console that does not
  // follow it (one of a test, say).
  virtual const output_position* position() const { return nullptr; }
};

}  // namespace edge
