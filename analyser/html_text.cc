/*
 * Turns raw log bytes into UTF-8 that a web page can show. The escaping loop copies runs of plain
 * bytes unchanged and handles each other byte singly, as a character reference or through the code
 * page mapping and the UTF-8 encoder. The name form trims blanks first, then takes the same path.
 * Output is appended to the caller's string, so nothing already in it is lost.
 */
#include "html_text.h"

namespace morvek {

namespace {

// Code page 437 from 0x80 to 0xFF.
constexpr uint16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

uint32_t cp437_code_point(unsigned char byte) {
  if (byte < 0x20) return 0x2400u + byte;
  if (byte == 0x7f) return 0x2421u;
  if (byte < 0x80) return byte;
  // Byte 0xB0 gives index 48, the light shade U+2591. The tests above leave only 0x80 and up, so
  // the index stays within 0 to 127.
  return cp437_high[byte - 0x80];
}

void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    // Three bytes carry 4, 6 and 6 bits, hence the limit of 0x10000: U+2591 becomes E2 96 91.
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

namespace {

// Must refuse every byte that the switch in append_html_text treats specially, or that byte would
// be copied raw.
bool plain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '&' && byte != '<' && byte != '>' &&
         byte != '"' && byte != '\'';
}

}  // namespace

void append_html_text(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Callsigns and file names are mostly plain: they go in whole runs.
    std::size_t end = i;
    while (end < bytes.size() && plain(static_cast<unsigned char>(bytes[end]))) ++end;
    out.append(bytes.data() + i, end - i);
    if (end == bytes.size()) break;
    const unsigned char byte = static_cast<unsigned char>(bytes[end]);
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: append_utf8(out, cp437_code_point(byte));
    }
    // Steps past the one byte just handled; the next run may be empty when special bytes stand
    // side by side.
    i = end + 1;
  }
}

std::string html_text(std::string_view bytes) {
  std::string out;
  append_html_text(out, bytes);
  return out;
}

void append_html_name(std::string& out, std::string_view bytes) {
  const std::string_view::size_type first = bytes.find_first_not_of(' ');
  // A field that is empty or all blanks adds nothing; substr would throw if given npos as its
  // start.
  if (first == std::string_view::npos) return;
  const std::string_view::size_type last = bytes.find_last_not_of(' ');
  append_html_text(out, bytes.substr(first, last - first + 1));
}

std::string html_name(std::string_view bytes) {
  std::string out;
  append_html_name(out, bytes);
  return out;
}

}  // namespace morvek
