/*
 * Writes text, flushes it at once, then updates the tracked output position.
 */
#include "console.h"

#include <cstdio>

namespace zentravo {

void stdout_console::print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
  position_.wrote(text);
}

}  // namespace zentravo
