#include "page/page_numbers.h"

#include <charconv>
#include <cstdint>
#include <cstdio>

namespace morvek {

void append_number(std::string& out, int64_t value) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  const char* first = digits;
  if (*first == '-') out += *first++;
  const std::ptrdiff_t count = end - first;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (i > 0 && (count - i) % 3 == 0) out += '.';
    out += first[i];
  }
}

std::string number_text(int64_t value) {
  std::string out;
  append_number(out, value);
  return out;
}

void append_hundredths(std::string& out, int64_t hundredths) {
  // The whole part from the magnitude, so that -0,50 keeps its sign.
  const uint64_t magnitude = hundredths < 0 ? 0 - static_cast<uint64_t>(hundredths)
                                            : static_cast<uint64_t>(hundredths);
  if (hundredths < 0) out += '-';
  append_number(out, static_cast<int64_t>(magnitude / 100));
  out += ',';
  out += static_cast<char>('0' + magnitude % 100 / 10);
  out += static_cast<char>('0' + magnitude % 10);
}

std::string hundredths_text(int64_t hundredths) {
  std::string out;
  append_hundredths(out, hundredths);
  return out;
}

void append_duration(std::string& out, int64_t seconds) {
  if (seconds < 0) seconds = 0;
  out += std::to_string(seconds / 3600);
  const int64_t rest = seconds % 3600;
  const char digits[] = {':',
                         static_cast<char>('0' + rest / 600),
                         static_cast<char>('0' + rest / 60 % 10),
                         ':',
                         static_cast<char>('0' + rest % 60 / 10),
                         static_cast<char>('0' + rest % 10)};
  out.append(digits, sizeof digits);
}

std::string byte_size(int64_t bytes) {
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024 && bytes > -1024) return number_text(bytes) + " byte";
  // Tenths of the unit, rounded to the nearest; a value that rounds up to
  // 1024 of a unit is shown in the next.
  double value = static_cast<double>(bytes) / 1024;
  int unit = 0;
  while (unit < 3 && (value >= 1023.95 || value <= -1023.95)) {
    value /= 1024;
    ++unit;
  }
  const long long tenths = static_cast<long long>(value * 10 + (value < 0 ? -0.5 : 0.5));
  std::string out = number_text(tenths / 10);
  out += ',';
  out += static_cast<char>('0' + (tenths < 0 ? -tenths : tenths) % 10);
  out += ' ';
  out += units[unit];
  return out;
}

void append_bytes_element(std::string& out, int64_t bytes) {
  if (bytes < 1024 && bytes > -1024) {
    out += '>';
    out += byte_size(bytes);
    return;
  }
  out += " title=\"";
  append_number(out, bytes);
  out += " byte\">";
  out += byte_size(bytes);
}

}  // namespace morvek
