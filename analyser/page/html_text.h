// Text from the log and the configuration, made safe for a web page.
//
// A log line can hold any byte, and the BBS's texts are code page 437: every
// byte from 0x80 up is shown as the character it is in that code page,
// control characters as the visible pictures that stand for them (never
// raw), and the characters that HTML gives a meaning (& < > " ') as
// character references. The result is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace morvek {

// Appends `bytes` as HTML text, safe in element content and in quoted
// attribute values.
void append_html_text(std::string& out, std::string_view bytes);
std::string html_text(std::string_view bytes);

// The same, without the blanks that fill a callsign or a file name to its
// width (leading ones too).
std::string html_name(std::string_view bytes);
void append_html_name(std::string& out, std::string_view bytes);

// Whether append_html_text copies `bytes` as they are: printable ASCII
// without the characters HTML gives a meaning (callsigns nearly always).
bool is_plain_html_text(std::string_view bytes);

}  // namespace morvek
