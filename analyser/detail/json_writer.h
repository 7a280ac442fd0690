// JSON text: strings from the log and the configuration, and a writer of
// whole documents.
//
// The BBS's texts are code page 437: every byte from 0x80 up becomes the
// character it is in that code page, in UTF-8. Quotes, backslashes and the
// control characters (0x00 to 0x1F, and 0x7F) are escaped as JSON has them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

// Appends `bytes` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view bytes);

// The same, without the blanks that pad a callsign or a file name to its
// width (leading ones too).
void append_json_name(std::string& out, std::string_view bytes);

// Writes one JSON document into a string: objects and arrays indented by
// two blanks a level, or, from a container opened `inline` down, on one
// line. The caller opens and closes in order; names are given before each
// member of an object.
class json_writer {
 public:
  explicit json_writer(std::string& out) : out_(out) {}

  void open_object(bool on_one_line = false) { open('{', on_one_line); }
  void close_object() { close('}'); }
  void open_array(bool on_one_line = false) { open('[', on_one_line); }
  void close_array() { close(']'); }

  // The name of the next member (plain ASCII, written as it is).
  void name(const char* member);

  void number(int64_t value);
  // A number in hundredths, written with two decimals ("12.50").
  void hundredths(int64_t value);
  void string(std::string_view bytes) { before_value(); append_json_string(out_, bytes); }
  void trimmed(std::string_view bytes) { before_value(); append_json_name(out_, bytes); }
  void boolean(bool value) { before_value(); out_ += value ? "true" : "false"; }
  void null() { before_value(); out_ += "null"; }

  // name() and a value in one.
  void member(const char* member, int64_t value) { name(member); number(value); }

 private:
  struct level {
    bool on_one_line;
    int64_t members = 0;
  };
  void open(char bracket, bool on_one_line);
  void close(char bracket);
  void before_value();
  void new_line();

  std::string& out_;
  std::vector<level> levels_;
  bool after_name_ = false;
};

}  // namespace morvek
