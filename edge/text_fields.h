// printf's conversions of one field, written by hand for the texts that
// repeat a line per station or per file: "%*d", "%0*d" and "%*u" of an
// integer, "%*.*s" of a text and "%*c" of a character, appended to a string
// (edge::appendf writes its fields with them). The formats stay those of
// the C library; these only spare every field of every line a pass through
// vsnprintf's format parser. text_fields_test and text_format_test hold
// them equal to snprintf over tables of values, widths and precisions, the
// limits of 32 and 64 bits among them, and over random ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace edge {

// Fields and the text between them gathered in a small buffer, appended to
// `out` in one piece when the buffer is full and at the end (a string's own
// append, for every blank and every number, costs more than the writing).
// A width is that of printf's '*': padding on the left, or on the right
// when negative (the '-' flag: "%-6d" is a width of -6).
class field_writer {
 public:
  explicit field_writer(std::string& out) : out_(out) {}
  ~field_writer() { flush(); }
  field_writer(const field_writer&) = delete;
  field_writer& operator=(const field_writer&) = delete;

  void text(const char* data, std::size_t size) { put(data, size); }
  // "%*d" of `value` (and "%*ld", "%*lld" of a wider one): its decimal
  // digits, a minus sign before them when negative, padded with blanks.
  void integer(int64_t value, int width);
  // "%0*d": padded on the left with zeros after the sign ("%05d" of -42 is
  // "-0042").
  void zero_padded(int64_t value, int width);
  // "%*u" ("%*lu", "%*llu", "%*zu").
  void unsigned_integer(uint64_t value, int width);
  // "%*.*s": the text up to its first NUL (as a C string ends), at most
  // `precision` characters of it unless `precision` is negative.
  void string(std::string_view text, int width, int precision = -1);
  // "%*c".
  void character(char c, int width);

  // Appends what is gathered.
  void flush();
  // Forgets what is gathered and not yet appended.
  void discard() { used_ = 0; }

 private:
  void put(const char* data, std::size_t size);
  void padded(const char* data, std::size_t size, int width, char pad = ' ');

  std::string& out_;
  char buffer_[256];
  std::size_t used_ = 0;
};

// One field alone, as field_writer writes it.
void append_integer(std::string& out, int64_t value, int width = 0);
void append_zero_padded(std::string& out, int64_t value, int width);
void append_unsigned(std::string& out, uint64_t value, int width = 0);
void append_text(std::string& out, std::string_view text, int width = 0, int precision = -1);

}  // namespace edge
