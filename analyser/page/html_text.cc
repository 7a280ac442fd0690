/*
 * Turns raw log bytes into UTF-8 HTML text: runs of plain bytes are copied whole, and each other
 * byte is replaced by a character reference, a control picture or its code page 437 character. The
 * functions that return a string wrap the appending ones, and names are trimmed before they take
 * the same path. One predicate decides both what is copied and what is_plain_html_text reports, so
 * the two agree.
 */
#include "page/html_text.h"

#include "console/stream_console.h"

namespace morvek {

namespace {

bool plain(unsigned char byte) {
  return byte >= 0x20 && byte < 0x7f && byte != '&' && byte != '<' && byte != '>' &&
         byte != '"' && byte != '\'';
}

// The picture that stands for a control character: U+2400 to U+241F for
// 0x00 to 0x1F, U+2421 for 0x7F, in UTF-8.
void append_control_picture(std::string& out, unsigned char byte) {
  out += '\xe2';
  out += '\x90';
  out += static_cast<char>(byte == 0x7f ? 0xa1 : 0x80 + byte);
}

}  // namespace

void append_html_text(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Callsigns and file names are mostly plain: they go in whole runs.
    std::size_t end = i;
    while (end < bytes.size() && plain(static_cast<unsigned char>(bytes[end]))) ++end;
    out.append(bytes.data() + i, end - i);
    // The run reached the end and no byte is left to replace; without this the next line would
    // read past the view.
    if (end == bytes.size()) break;
    const unsigned char byte = static_cast<unsigned char>(bytes[end]);
    switch (byte) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (byte < 0x20 || byte == 0x7f)
          append_control_picture(out, byte);
        else
          out += cp437_to_utf8(bytes.substr(end, 1));
    }
    i = end + 1;
  }
}

bool is_plain_html_text(std::string_view bytes) {
  for (char c : bytes)
    if (!plain(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string html_text(std::string_view bytes) {
  std::string out;
  append_html_text(out, bytes);
  return out;
}

void append_html_name(std::string& out, std::string_view bytes) {
  const std::string_view::size_type first = bytes.find_first_not_of(' ');
  // Empty or all-blank input appends nothing. Past this point a non-blank byte exists, so the
  // search from the end finds one too.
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
