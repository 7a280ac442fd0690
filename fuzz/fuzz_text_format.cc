// The formatting into strings by hand against the C library.
//
// Input: a format of one or two conversions, made from the bytes (any
// flags, widths, precisions and lengths of the conversions d, i, u, s, c
// and x, literal text and "%%" between them), then their arguments from
// the following bytes. appendf must append exactly what vsnprintf writes,
// also where it leaves the format to the C library.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "edge/printf_reference.h"
#include "edge/text_format.h"
#include "fuzz_check.h"

// The formats are made at run time, on purpose.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {


template <typename... Args>
void check(const std::string& format, Args... args) {
  std::string out = "before";
  edge::appendf(out, format.c_str(), args...);
  const std::string expected = edge::c_library_format(format.c_str(), args...);
  FUZZ_CHECK(out == "before" + expected, "format '%s': '%s', the C library '%s'",
             fuzzing::visible(format).c_str(), fuzzing::visible(out.substr(6)).c_str(),
             fuzzing::visible(expected).c_str());
}

// The type of a conversion's argument.
enum class argument { none, integer, long_integer, long_long, unsigned_int, unsigned_long,
                      unsigned_long_long, size, text, character };

struct conversion {
  std::string spec;
  argument type = argument::none;
  bool star_width = false, star_precision = false;
};

conversion make_conversion(fuzzing::input& in) {
  conversion c;
  c.spec = "%";
  static const char flags[] = {'-', '0', '+', ' ', '#'};
  for (uint8_t f = in.byte(); f != 0 && c.spec.size() < 4; f >>= 3)
    if ((f & 7) < 5) c.spec += flags[f & 7];
  const uint8_t width = in.byte();
  if (width == 255)
    c.star_width = true, c.spec += '*';
  else if (width < 200)
    c.spec += std::to_string(width % 64);
  const uint8_t precision = in.byte();
  if (precision == 255)
    c.star_precision = true, c.spec += ".*";
  else if (precision < 100)
    c.spec += "." + std::to_string(precision % 40);
  else if (precision < 110)
    c.spec += ".";
  switch (in.byte() % 10) {
    case 0: c.spec += "d", c.type = argument::integer; break;
    case 1: c.spec += "i", c.type = argument::integer; break;
    case 2: c.spec += "ld", c.type = argument::long_integer; break;
    case 3: c.spec += "lld", c.type = argument::long_long; break;
    case 4: c.spec += "u", c.type = argument::unsigned_int; break;
    case 5: c.spec += "lu", c.type = argument::unsigned_long; break;
    case 6: c.spec += "llu", c.type = argument::unsigned_long_long; break;
    case 7: c.spec += "zu", c.type = argument::size; break;
    case 8: c.spec += "s", c.type = argument::text; break;
    default: c.spec += in.byte() % 2 ? "c" : "x";
             c.type = c.spec.back() == 'c' ? argument::character : argument::unsigned_int;
  }
  return c;
}

int64_t value_of(fuzzing::input& in) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | in.byte();
  return static_cast<int64_t>(value >> (in.byte() % 64));
}

int star_of(fuzzing::input& in) { return static_cast<int8_t>(in.byte()) % 50; }

// Calls `next` with the arguments of `c` in front of `rest`.
template <typename Next>
void with_arguments(const conversion& c, fuzzing::input& in, const std::string& text, Next next) {
  const int width = star_of(in), precision = star_of(in);
  const int64_t value = value_of(in);
  auto with_value = [&](auto v) {
    if (c.star_width && c.star_precision)
      next(width, precision, v);
    else if (c.star_width)
      next(width, v);
    else if (c.star_precision)
      next(precision, v);
    else
      next(v);
  };
  switch (c.type) {
    case argument::integer: with_value(static_cast<int>(value)); break;
    case argument::long_integer: with_value(static_cast<long>(value)); break;
    case argument::long_long: with_value(static_cast<long long>(value)); break;
    case argument::unsigned_int: with_value(static_cast<unsigned>(value)); break;
    case argument::unsigned_long: with_value(static_cast<unsigned long>(value)); break;
    case argument::unsigned_long_long: with_value(static_cast<unsigned long long>(value)); break;
    case argument::size: with_value(static_cast<std::size_t>(value)); break;
    case argument::text: with_value(text.c_str()); break;
    case argument::character: with_value(static_cast<int>(static_cast<uint8_t>(value))); break;
    case argument::none: break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::input in(data, size);
  const conversion first = make_conversion(in);
  const bool two = in.byte() % 2 == 1;
  const conversion second = make_conversion(in);
  // The literal texts and the text argument: up to a NUL of the input, so
  // that a format is one C string.
  auto text_of = [&in]() {
    std::string text;
    for (uint8_t c = in.byte(); c != 0 && text.size() < 60; c = in.byte()) text += static_cast<char>(c);
    return text;
  };
  std::string between = text_of(), tail = text_of();
  const std::string argument_text = text_of();
  // '%' in the literal texts would be conversions of their own.
  for (std::string* literal : {&between, &tail})
    for (char& c : *literal)
      if (c == '%') c = '_';
  if (!two) {
    const std::string format = between + first.spec + tail + "%%";
    with_arguments(first, in, argument_text, [&](auto... args) { check(format, args...); });
    return 0;
  }
  const std::string format = first.spec + between + second.spec + tail;
  with_arguments(first, in, argument_text, [&](auto... a) {
    with_arguments(second, in, argument_text, [&](auto... b) { check(format, a..., b...); });
  });
  return 0;
}
