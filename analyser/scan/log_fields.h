// The fields of one decoded log line.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvek {

// The fields of a log line, "%2d%2d%2d%2d%*2s%2d%s%[^\n]".
struct log_fields {
  int32_t month = 0, day = 0, hour = 0, minute = 0;
  int32_t second = -1;  // the skipped field, when it is a number; else -1
  int32_t channel = 0;
  std::string_view code;
  std::string_view rest;  // after the code, the blank that ends it included
};

// The port of a connection or disconnection code's second character:
// '@' is port 0 (the keyboard), 'A' to 'I' ports 1 to 9; -1 for any other.
inline int code_port(char c) { return c >= '@' && c <= 'I' ? c - '@' : -1; }

}  // namespace morvek
