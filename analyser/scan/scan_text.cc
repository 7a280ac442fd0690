/*
 * Reads fields one after another through a single position, which a successful read moves past
 * what it took. Words and character runs are views into the caller's buffer, which must outlive
 * them. A failed read leaves its output unchanged, but white space already skipped stays skipped.
 */
#include "scan/scan_text.h"

#include <cstring>
#include <limits>

namespace morvek {

text_scanner::text_scanner(std::string_view text) : text_(text) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  if (nul != nullptr)
    text_ = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()));
}

void text_scanner::skip_space() {
  while (pos_ < text_.size() && is_scan_space(text_[pos_])) ++pos_;
}

bool text_scanner::integer(int32_t& value, std::size_t width) {
  skip_space();
  std::size_t limit = width == 0 ? text_.size() : pos_ + width;
  if (limit > text_.size()) limit = text_.size();
  // A local position, so that a sign with no digit after it fails with the sign still unread.
  std::size_t at = pos_;
  bool negative = false;
  if (at < limit && (text_[at] == '+' || text_[at] == '-')) {
    negative = text_[at] == '-';
    ++at;
  }
  if (at == limit || !is_digit(text_[at])) return false;
  // Accumulated as a negative number, which has room for INT32_MIN.
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
  int64_t total = 0;
  for (; at < limit && is_digit(text_[at]); ++at) {
    total = total * 10 - (text_[at] - '0');
    // Held at every digit, so a run of any length cannot overflow the 64 bits.
    if (total < lowest) total = lowest;
  }
  pos_ = at;
  if (!negative) {
    total = -total;
    // "2147483648" arrives one too high and becomes 2147483647; with a minus it is kept whole.
    if (total > std::numeric_limits<int32_t>::max()) total = std::numeric_limits<int32_t>::max();
  }
  value = static_cast<int32_t>(total);
  return true;
}

bool text_scanner::word(std::string_view& value, std::size_t width) {
  skip_space();
  return run(value, [](char c) { return !is_scan_space(c); }, width);
}

bool text_scanner::chars(std::string_view& value, std::size_t count) {
  if (text_.size() - pos_ < count) return false;
  value = text_.substr(pos_, count);
  pos_ += count;
  return true;
}

// The characters are not checked, so callers pass digits only; an empty run gives 0.
int32_t digits_value(std::string_view digits) {
  constexpr int64_t highest = std::numeric_limits<int32_t>::max();
  int64_t total = 0;
  for (char c : digits) {
    total = total * 10 + (c - '0');
    if (total > highest) return static_cast<int32_t>(highest);
  }
  return static_cast<int32_t>(total);
}

}  // namespace morvek
