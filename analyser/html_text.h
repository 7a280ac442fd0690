// Text from the log and the configuration, made safe for a web page.
//
// A log line can hold any byte, and the BBS's texts are code page 437: every
// byte from 0x80 up is shown as the character it is in that code page,
// control characters as the visible pictures that stand for them (never
// raw), and the characters that HTML gives a meaning (& < > " ') as
// character references. The result is UTF-8.
#pragma once

#include <cstdint>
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

// Appends the UTF-8 form of a code point below 0x10000.
void append_utf8(std::string& out, uint32_t code_point);

// The code point that a byte stands for in code page 437, with the control
// characters 0x00 to 0x1F and 0x7F as their pictures (U+2400 to U+241F,
// U+2421).
uint32_t cp437_code_point(unsigned char byte);

}  // namespace morvek
