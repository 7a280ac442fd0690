// The screen of the analyser, behind an interface so that the core runs in
// tests without a terminal.
#pragma once

#include <string_view>

#include "text_format.h"

namespace morvek {

class console {
 public:
  virtual ~console() = default;

  // Standard output, as it is.
  virtual void print(std::string_view text) = 0;

  void printf(const char* format, ...) MORVEK_PRINTF(2, 3);
};

}  // namespace morvek
