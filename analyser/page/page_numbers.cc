#include "page/page_numbers.h"

#include <cstring>
#include <cstdint>
#include <cstdio>

namespace morvek {

char* put_number(char* at, int64_t value) {
  // The magnitude in unsigned arithmetic, so that INT64_MIN has one.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (value < 0) *at++ = '-';
  if (magnitude < 1000) {  // nearly every count of a page
    if (magnitude >= 100) *at++ = static_cast<char>('0' + magnitude / 100);
    if (magnitude >= 10) *at++ = static_cast<char>('0' + magnitude / 10 % 10);
    *at++ = static_cast<char>('0' + magnitude % 10);
    return at;
  }
  // From the last digit back, a dot before every third.
  char digits[number_room];
  char* first = digits + sizeof digits;
  int in_group = 0;
  do {
    if (in_group == 3) {
      *--first = '.';
      in_group = 0;
    }
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
    ++in_group;
  } while (magnitude != 0);
  const std::size_t size = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(at, first, size);
  return at + size;
}

void append_number(std::string& out, int64_t value) {
  // Gathered first and appended once: a character at a time, each was an
  // append of its own.
  char text[number_room];
  out.append(text, static_cast<std::size_t>(put_number(text, value) - text));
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
