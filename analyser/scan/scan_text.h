// Formatted scanning of text, piece by piece, with the rules of the C
// library's sscanf in the "C" locale: a blank in a format skips any white
// space, "%Nd" and "%Ns" skip white space first and read at most N
// characters, a scan set ("%[0-9]") and "%c" skip nothing. The text ends at
// its first NUL byte, as a C string would.
//
// The log lines are decoded with it rather than with sscanf itself because
// it works on the reader's buffer in place: no copy, no terminator, no
// allocation per line. The tests hold it equal to sscanf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvek {

// White space of the "C" locale: blank, \t, \n, \v, \f, \r.
inline bool is_scan_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_alnum(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The 8 bytes at `text` as a number, the first byte lowest, on any byte
// order.
inline uint64_t load_bytes(const char* text) {
  uint64_t word;
  std::memcpy(&word, text, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The first white space at or after `at`, or `end`: the end of a word as
// "%s" reads it. Eight bytes are looked at a time, for the words of a
// message line: a byte below 0x21 sets its high bit in the mask below (a
// byte of 0x80 and over never does), and the lowest such byte is found
// exactly, as a borrow runs only towards the higher bytes; when it is a
// control byte but no white space, the search goes on after it.
inline const char* word_end(const char* at, const char* end) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  while (end - at >= 8) {
    const uint64_t word = load_bytes(at);
    uint64_t low = (word - 0x21 * ones) & ~word & (0x80 * ones);
    if (low == 0) {
      at += 8;
      continue;
    }
#if defined(__GNUC__) || defined(__clang__)
    at += __builtin_ctzll(low) / 8;
#else
    while ((low & 0x80) == 0) {
      low >>= 8;
      ++at;
    }
#endif
    if (is_scan_space(*at)) return at;
    ++at;
  }
  while (at < end && !is_scan_space(*at)) ++at;
  return at;
}

class text_scanner {
 public:
  explicit text_scanner(std::string_view text);

  // A blank in the format.
  void skip_space();

  // "%d", or "%Nd" when `width` is above 0 (the sign counts in the width).
  // A number beyond the 32-bit range is held at the nearest end of it.
  bool integer(int32_t& value, std::size_t width = 0);

  // "%s", or "%Ns" when `width` is above 0.
  bool word(std::string_view& value, std::size_t width = 0);

  // "%[set]" or "%N[set]": the longest run of characters for which
  // `member` holds, at least one.
  template <typename Member>
  bool run(std::string_view& value, Member member, std::size_t width = 0) {
    std::size_t start = pos_;
    std::size_t limit = width == 0 ? text_.size() : start + width;
    if (limit > text_.size()) limit = text_.size();
    while (pos_ < limit && member(text_[pos_])) ++pos_;
    if (pos_ == start) return false;
    value = text_.substr(start, pos_ - start);
    return true;
  }

  // "%Nc" (nothing skipped before it): exactly `count` characters.
  bool chars(std::string_view& value, std::size_t count);

  bool at_end() const { return pos_ == text_.size(); }
  // What has not been read yet.
  std::string_view remaining() const { return text_.substr(pos_); }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The decimal value of a run of digits, held at 2147483647 when larger.
int32_t digits_value(std::string_view digits);

}  // namespace morvek
