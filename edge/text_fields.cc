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
  if (width > 0) out.append(blanks, ' ');
  write();
  if (width < 0) out.append(blanks, ' ');
}

// The decimal digits of `magnitude`, written backwards from `end`; the
// first of them.
char* digits_before(char* end, uint64_t magnitude) {
  char* first = end;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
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
  const std::size_t length = static_cast<std::size_t>(end - first);
  padded(out, length, width, [&] { out.append(first, length); });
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
  const std::size_t length = static_cast<std::size_t>(end - first);
  padded(out, length, width, [&] { out.append(first, length); });
}

void append_text(std::string& out, std::string_view text, int width, int precision) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  std::size_t length =
      nul == nullptr ? text.size()
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  if (precision >= 0 && length > static_cast<std::size_t>(precision))
    length = static_cast<std::size_t>(precision);
  padded(out, length, width, [&] { out.append(text.data(), length); });
}

}  // namespace edge
