// printf's conversions of one field, written by hand for the texts that
// repeat a line per station or per file: "%*d", "%0*d" and "%*u" of an
// integer and "%*.*s" of a text, appended to a string (edge::appendf writes
// its fields with them). The formats stay those of the C library;
// these only spare every field of every line a pass through vsnprintf's
// format parser. text_fields_test holds them equal to snprintf over tables
// of values, widths and precisions, the limits of 32 and 64 bits among
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace edge {

// What "%*d" writes of `value` (and "%*ld", "%*lld" of a wider one): its
// decimal digits, a minus sign before them when negative, padded with
// blanks to `width` characters on the left, or on the right when `width`
// is negative (the '-' flag: "%-6d" is a width of -6).
void append_integer(std::string& out, int64_t value, int width = 0);

// What "%0*d" writes of `value`: as "%*d", but padded on the left with
// zeros after the sign ("%05d" of -42 is "-0042").
void append_zero_padded(std::string& out, int64_t value, int width);

// What "%*u" ("%*lu", "%*llu", "%*zu") writes of `value`.
void append_unsigned(std::string& out, uint64_t value, int width = 0);

// What "%*.*s" writes of `text`: the text up to its first NUL (as a C
// string ends), at most `precision` characters of it unless `precision` is
// negative, padded to `width` as append_integer pads.
void append_text(std::string& out, std::string_view text, int width = 0, int precision = -1);

}  // namespace edge
