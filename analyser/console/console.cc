/*
 * Formats the arguments into one string and passes it whole to the virtual print().
 */
#include "console/console.h"

#include <cstdarg>
#include <string>

namespace morvek {

using edge::vappendf;

void console::printf(const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  vappendf(text, format, args);
  va_end(args);
  print(text);
}

}  // namespace morvek
