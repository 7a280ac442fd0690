#include "edge/text_format.h"

#include <cstdio>

namespace edge {

void vappendf(std::string& out, const char* format, va_list args) {
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    out.append(small, static_cast<std::size_t>(length));
    return;
  }
  std::size_t old_size = out.size();
  out.resize(old_size + static_cast<std::size_t>(length) + 1);
  std::vsnprintf(&out[old_size], static_cast<std::size_t>(length) + 1, format, args);
  out.resize(old_size + static_cast<std::size_t>(length));
}

void appendf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
}

std::string strprintf(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
  return out;
}

}  // namespace edge
