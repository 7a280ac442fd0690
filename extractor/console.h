// The extractor's console is the edge's: standard output, behind an
// interface so that the run can be tested without a terminal.
#pragma once

#include <cstdio>
#include <string_view>

#include "edge/console.h"

namespace zentravo {

using edge::console;

// Standard output (or another stream, such as standard error), each text
// shown at once: the messages tell the sysop where the run is.
class stdout_console : public console {
 public:
  explicit stdout_console(std::FILE* out = stdout) : out_(out) {}
  void print(std::string_view text) override;
  const edge::output_position* position() const override { return &position_; }

 private:
  std::FILE* out_;
  edge::output_position position_;
};

}  // namespace zentravo
