// Where a program's texts go: standard output, behind an interface so that a
// run can be tested without a terminal. The analyser's screen builds on it.
#pragma once

#include <string_view>

namespace edge {

class console {
 public:
  virtual ~console() = default;
  // The text as it is, byte for byte.
  virtual void print(std::string_view text) = 0;
};

}  // namespace edge
