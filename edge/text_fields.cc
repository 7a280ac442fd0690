#include "edge/text_fields.h"

#include <cstring>

namespace edge {

namespace {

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

// The magnitude of a width in 64 bits: a width of INT_MIN has none in an int.
std::size_t field_of(int width) {
  return static_cast<std::size_t>(width < 0 ? -int64_t{width} : int64_t{width});
}

}  // namespace

void field_writer::flush() {
  if (used_ == 0) return;
  out_.append(buffer_, used_);
  used_ = 0;
}

namespace {

// Copies 1 to 16 bytes with a few moves of fixed size that may overlap,
// every one within the source and the target (what memcpy does for a short
// copy, without the call).
inline void copy_short(char* to, const char* from, std::size_t size) {
  if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

}  // namespace

void field_writer::put(const char* data, std::size_t size) {
  if (size > sizeof buffer_ - used_) {
    flush();
    if (size > sizeof buffer_) {
      out_.append(data, size);
      return;
    }
  }
  if (size <= 16)
    copy_short(buffer_ + used_, data, size);
  else
    std::memcpy(buffer_ + used_, data, size);
  used_ += size;
}

void field_writer::padded(const char* data, std::size_t size, int width, char pad) {
  const std::size_t field = field_of(width);
  const std::size_t fill = field > size ? field - size : 0;
  // The padding is written 16 bytes at a time, past the field where there
  // is less: room for that too.
  constexpr std::size_t pad_run = 16;
  if (fill + size + pad_run > sizeof buffer_ - used_) {
    flush();
    if (fill + size + pad_run > sizeof buffer_) {
      // A wide field: through the string itself.
      if (width > 0) out_.append(fill, pad);
      out_.append(data, size);
      if (width < 0) out_.append(fill, pad);
      return;
    }
  }
  char* at = buffer_ + used_;
  auto pad_out = [pad](char* to, std::size_t count) {
    if (count <= pad_run) {
      char pads[pad_run];
      std::memset(pads, pad, pad_run);
      std::memcpy(to, pads, pad_run);
    } else {
      std::memset(to, pad, count);
    }
  };
  if (fill > 0 && width > 0) {
    pad_out(at, fill);
    at += fill;
  }
  if (size <= 16)
    copy_short(at, data, size);
  else
    std::memcpy(at, data, size);
  at += size;
  if (fill > 0 && width < 0) pad_out(at, fill);
  used_ += fill + size;
}

void field_writer::integer(int64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  char* first = digits_before(end, magnitude_of(value));
  if (value < 0) *--first = '-';
  padded(first, static_cast<std::size_t>(end - first), width);
}

void field_writer::zero_padded(int64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* first = digits_before(end, magnitude_of(value));
  const std::size_t length = static_cast<std::size_t>(end - first);
  if (value < 0) put("-", 1);
  // The sign takes a place of the width.
  const int rest = width > 0 ? width - (value < 0 ? 1 : 0) : 0;
  padded(first, length, rest > 0 ? rest : 0, '0');
}

void field_writer::unsigned_integer(uint64_t value, int width) {
  char digits[24];
  char* const end = digits + sizeof digits;
  const char* first = digits_before(end, value);
  padded(first, static_cast<std::size_t>(end - first), width);
}

void field_writer::string(std::string_view text, int width, int precision) {
  const void* nul = std::memchr(text.data(), '\0', text.size());
  std::size_t length =
      nul == nullptr ? text.size()
                     : static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
  if (precision >= 0 && length > static_cast<std::size_t>(precision))
    length = static_cast<std::size_t>(precision);
  padded(text.data(), length, width);
}

void field_writer::character(char c, int width) { padded(&c, 1, width); }

void append_integer(std::string& out, int64_t value, int width) {
  field_writer(out).integer(value, width);
}

void append_zero_padded(std::string& out, int64_t value, int width) {
  field_writer(out).zero_padded(value, width);
}

void append_unsigned(std::string& out, uint64_t value, int width) {
  field_writer(out).unsigned_integer(value, width);
}

void append_text(std::string& out, std::string_view text, int width, int precision) {
  field_writer(out).string(text, width, precision);
}

}  // namespace edge
