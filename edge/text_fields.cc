#include "edge/text_fields.h"

#include <cstring>

namespace edge {

namespace {

// Pads `length` characters out to the magnitude of `width`, blanks on the
// side printf puts them, around `write` of the characters themselves.
template <typename Write>
void padded(std::string& out, std::size_t length, int width, Write write) {
  // The magnitude in 64 bits: a width of INT_MIN has none in an int.
  const int64_t wide = width < 0 ? -int64_t{width} : int64_t{width};
  const std::size_t field = static_cast<std::size_t>(wide);
  const std::size_t blanks = field > length ? field - length : 0;
  if (blanks == 0) {
    write();
    return;
  }
  if (width > 0) out.append(blanks, ' ');
  write();
  if (width < 0) out.append(blanks, ' ');
}

// The characters of a field, its padding included, in one append when
// the field is narrow (as those of the texts are).
void append_field(std::string& out, const char* first, std::size_t length, int width) {
  constexpr int narrow = 32;
  if (width > -narrow && width < narrow) {
    const std::size_t field = static_cast<std::size_t>(width < 0 ? -width : width);
    if (field <= length) {
      out.append(first, length);
      return;
    }
    char text[narrow];
    const std::size_t blanks = field - length;
    char* at = text;
    if (width > 0) at = static_cast<char*>(std::memset(at, ' ', blanks)) + blanks;
    at = static_cast<char*>(std::memcpy(at, first, length)) + length;
    if (width < 0) std::memset(at, ' ', blanks);
    out.append(text, field);
    return;
  }
  padded(out, length, width, [&] { out.append(first, length); });
}

// The decimal digits of `magnitude`, written backwards from `end`, two at
// a time; the first of them.
char* digits_before(char* end, uint64_t magnitude) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* first = end;
  while (magnitude >= 100) {
    const std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
    magnitude /= 100;
    *--first = pairs[pair + 1];
    *--first = pairs[pair];
  }
  if (magnitude >= 10) {
    const std::size_t pair = static_cast<std::size_t>(magnitude) * 2;
    *--first = pairs[pair + 1];
    *--first = pairs[pair];
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  return first;
}

// The magnitude as unsigned: -INT64_MIN has no signed form.
uint64_t magnitude_of(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

void append_integer(std::string& out, int64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* first = digits_before(end, magnitude_of(value));
  if (value < 0) *--first = '-';
  append_field(out, first, static_cast<std::size_t>(end - first), width);
}

void append_zero_padded(std::string& out, int64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* first = digits_before(end, magnitude_of(value));
  const std::size_t length = static_cast<std::size_t>(end - first) + (value < 0 ? 1 : 0);
  if (value < 0) out += '-';
  if (width > 0 && static_cast<std::size_t>(width) > length)
    out.append(static_cast<std::size_t>(width) - length, '0');
  out.append(first, static_cast<std::size_t>(end - first));
}

void append_unsigned(std::string& out, uint64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* first = digits_before(end, value);
  append_field(out, first, static_cast<std::size_t>(end - first), width);
}

void append_text(std::string& out, std::string_view text, int width, int precision) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  std::size_t length =
      nul == nullptr ? text.size()
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  if (precision >= 0 && length > static_cast<std::size_t>(precision))
    length = static_cast<std::size_t>(precision);
  append_field(out, text.data(), length, width);
}

}  // namespace edge
