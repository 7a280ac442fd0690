#include "option_scan.h"

namespace zentravo {

namespace {

// The white space of "%d" and "%s" in the C locale.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::optional<int16_t> scan_whole_number(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return std::nullopt;
  // Modulo 2^16 throughout, so a long run of digits wraps exactly like the
  // 16-bit accumulator did and never overflows here.
  uint16_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(text[at] - '0'));
  }
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

std::optional<std::string> scan_word(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  std::size_t end = at;
  while (end < text.size() && !is_space(text[end])) ++end;
  if (end == at) return std::nullopt;
  return std::string(text.substr(at, end - at));
}

}  // namespace zentravo
