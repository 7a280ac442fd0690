#include "edge/text_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "edge/text_fields.h"

namespace edge {

namespace {

// The conversions of the C library that the texts of both programs use,
// written by hand: literal text, "%%", "%d" and "%i", "%u", "%s" and "%c",
// with the '-' and '0' flags, a width (or '*'), a precision (or ".*") for
// "%s", and the lengths 'l', "ll" and 'z' ("%zu"). They make most of the
// report's lines, and vsnprintf's parser costs several times what they do.
// Anything else (another flag or conversion, a precision of a number, a
// width beyond any text's) is not done here: the caller falls back on
// vsnprintf for the whole format. text_format_test holds the two equal over
// the formats of both programs and random ones.
bool append_by_hand(field_writer& out, const char* format, va_list args) {
  constexpr int widest = 1 << 20;  // a wider field is left to the C library
  for (const char* at = format; *at != '\0';) {
    const char* percent = std::strchr(at, '%');
    if (percent == nullptr) {
      out.text(at, std::strlen(at));
      break;
    }
    out.text(at, static_cast<std::size_t>(percent - at));
    at = percent + 1;
    if (*at == '%') {
      out.text("%", 1);
      ++at;
      continue;
    }
    bool left = false, zeros = false;
    for (;; ++at) {
      if (*at == '-')
        left = true;
      else if (*at == '0')
        zeros = true;
      else
        break;
    }
    int width = 0;
    if (*at == '*') {
      width = va_arg(args, int);
      ++at;
      if (width < -widest || width > widest) return false;
      if (width < 0) {  // a negative width is the '-' flag
        left = true;
        width = -width;
      }
    } else {
      for (; *at >= '0' && *at <= '9'; ++at) {
        width = width * 10 + (*at - '0');
        if (width > widest) return false;
      }
    }
    int precision = -1;
    if (*at == '.') {
      ++at;
      if (*at == '*') {
        precision = va_arg(args, int);
        ++at;
        if (precision < 0) precision = -1;  // as if none were given
      } else {
        precision = 0;
        for (; *at >= '0' && *at <= '9'; ++at) {
          precision = precision * 10 + (*at - '0');
          if (precision > widest) return false;
        }
      }
    }
    int longs = 0;
    bool size = false;
    if (*at == 'l') {
      ++at;
      longs = 1;
      if (*at == 'l') {
        ++at;
        longs = 2;
      }
    } else if (*at == 'z') {
      ++at;
      size = true;
    }
    const char conversion = *at++;
    // The '-' flag wins over the '0' flag.
    const int field = left ? -width : width;
    switch (conversion) {
      case 'd':
      case 'i': {
        if (precision >= 0 || size) return false;
        const int64_t value = longs == 2   ? int64_t{va_arg(args, long long)}
                              : longs == 1 ? int64_t{va_arg(args, long)}
                                           : int64_t{va_arg(args, int)};
        if (zeros && !left)
          out.zero_padded(value, width);
        else
          out.integer(value, field);
        break;
      }
      case 'u': {
        if (precision >= 0 || zeros) return false;
        const uint64_t value = size          ? uint64_t{va_arg(args, std::size_t)}
                               : longs == 2 ? uint64_t{va_arg(args, unsigned long long)}
                               : longs == 1 ? uint64_t{va_arg(args, unsigned long)}
                                            : uint64_t{va_arg(args, unsigned)};
        out.unsigned_integer(value, field);
        break;
      }
      case 's': {
        if (zeros || longs != 0 || size) return false;
        const char* text = va_arg(args, const char*);
        if (text == nullptr) return false;
        // With a precision the text need not end within it.
        std::size_t length;
        if (precision < 0) {
          length = std::strlen(text);
        } else {
          const void* nul = std::memchr(text, '\0', static_cast<std::size_t>(precision));
          length = nul == nullptr ? static_cast<std::size_t>(precision)
                                  : static_cast<std::size_t>(static_cast<const char*>(nul) - text);
        }
        out.string(std::string_view(text, length), field);
        break;
      }
      case 'c': {
        if (zeros || precision >= 0 || longs != 0 || size) return false;
        out.character(static_cast<char>(static_cast<unsigned char>(va_arg(args, int))), field);
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

}  // namespace

void vappendf(std::string& out, const char* format, va_list args) {
  const std::size_t old_size = out.size();
  {
    field_writer writer(out);
    va_list copy;
    va_copy(copy, args);
    const bool done = append_by_hand(writer, format, copy);
    va_end(copy);
    if (done) return;  // the writer appends what it holds
    writer.discard();
  }
  out.resize(old_size);
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    out.append(small, static_cast<std::size_t>(length));
    return;
  }
  out.resize(old_size + static_cast<std::size_t>(length) + 1);
  std::vsnprintf(&out[old_size], static_cast<std::size_t>(length) + 1, format, args);
  out.resize(old_size + static_cast<std::size_t>(length));
}

void appendf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
}

std::string strprintf(const char* format, ...) {
  std::string out;
  va_list args;
  va_start(args, format);
  vappendf(out, format, args);
  va_end(args);
  return out;
}

}  // namespace edge
