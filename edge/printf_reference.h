// The C library's own formatting of a printf format: what the hand-written
// formatting of text_format.h is held equal to, by its tests and by the
// fuzz target.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "edge/text_format.h"

namespace edge {

inline std::string c_library_format(const char* format, ...) EDGE_PRINTF(1, 2);
inline std::string c_library_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char small[1];
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(args);
  return text;
}

}  // namespace edge
