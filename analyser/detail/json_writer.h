// JSON text: strings from the log and the configuration, and a writer of
// whole documents.
//
// The BBS's texts are code page 437: every byte from 0x80 up becomes the
// character it is in that code page, in UTF-8. Quotes, backslashes and the
// control characters (0x00 to 0x1F, and 0x7F) are escaped as JSON has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>


namespace morvek {

// Appends `bytes` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view bytes);

// The same, without the blanks that pad a callsign or a file name to its
// width (leading ones too).
void append_json_name(std::string& out, std::string_view bytes);

// The text of a document gathered before it goes into the string: each
// piece copied with no call, the numbers written by hand ("%lld", which
// JsonWriter.NumbersAsPrintfWritesThem holds equal to printf's).
class json_buffer {
 public:
  explicit json_buffer(std::string& out) : out_(out) {}
  ~json_buffer() { flush(); }
  json_buffer(const json_buffer&) = delete;
  json_buffer& operator=(const json_buffer&) = delete;

  void text(const char* data, std::size_t size) {
    if (size > sizeof buffer_ - used_) {
      flush();
      if (size > sizeof buffer_) {
        out_.append(data, size);
        return;
      }
    }
    std::memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  // "%lld".
  void integer(int64_t value) {
    char digits[20];  // 19 digits and a sign at most
    char* const end = digits + sizeof digits;
    char* first = end;
    // The magnitude as unsigned: -INT64_MIN has no signed form.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
      *--first = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    text(first, static_cast<std::size_t>(end - first));
  }
  void flush() {
    out_.append(buffer_, used_);
    used_ = 0;
  }

 private:
  std::string& out_;
  char buffer_[4096];
  std::size_t used_ = 0;
};

// Writes one JSON document into a string: objects and arrays indented by
// two blanks a level, or, from a container opened `inline` down, on one
// line. The caller opens and closes in order; names are given before each
// member of an object. The text is gathered in a small buffer
// (json_buffer) and is all in the string once the outermost container is
// closed, or after flush().
class json_writer {
 public:
  explicit json_writer(std::string& out) : out_(out), fields_(out) {}
  // The same, handing the string to `drain` whenever it holds `piece` bytes
  // or more before a value, so that a large document goes to its file in
  // pieces as it is made; `drain` takes the text and leaves the string
  // empty.
  json_writer(std::string& out, std::size_t piece, std::function<void(std::string&)> drain)
      : out_(out), fields_(out), piece_(piece), drain_(std::move(drain)) {}
  // A part of the document of `from` made apart, into `out` (on a thread
  // of its own, say): it goes on from where `from` stands now, and its text
  // is what `from` would write next. from.append_part() puts it in place.
  // Parts begun at the same point give the text of one after the other
  // when the level they begin in holds a member already (its commas are
  // then the same).
  json_writer(std::string& out, const json_writer& from)
      : out_(out), fields_(out), levels_(from.levels_), after_name_(from.after_name_),
        part_start_(from.levels_) {}

  void open_object(bool on_one_line = false) { open('{', on_one_line); }
  void close_object() { close('}'); }
  void open_array(bool on_one_line = false) { open('[', on_one_line); }
  void close_array() { close(']'); }

  // The name of the next member (plain ASCII, written as it is).
  void name(std::string_view member);

  // "%lld".
  void number(int64_t value) {
    before_value();
    fields_.integer(value);
  }
  // A number in hundredths, written with two decimals ("12.50").
  void hundredths(int64_t value);
  void string(std::string_view bytes);
  void trimmed(std::string_view bytes);
  void boolean(bool value) {
    before_value();
    if (value)
      fields_.text("true", 4);
    else
      fields_.text("false", 5);
  }
  void null() {
    before_value();
    fields_.text("null", 4);
  }

  // name() and a value in one.
  void member(std::string_view member, int64_t value) {
    name(member);
    number(value);
  }

  // Puts what is gathered into the string.
  void flush() { fields_.flush(); }

  // The text of `part`, begun from this writer where it stands and made
  // since, as if this writer had made it: the text follows, in pieces to
  // the drain when there is one, and the writer goes on from where the
  // part ended. The part's string is left empty.
  void append_part(json_writer& part);

 private:
  struct level {
    bool on_one_line;
    int64_t members = 0;
  };
  void open(char bracket, bool on_one_line);
  void close(char bracket);
  void before_value() {
    if (after_name_) {
      after_name_ = false;
      return;
    }
    if (drain_ && out_.size() >= piece_) drain_(out_);
    if (levels_.empty()) return;
    level& current = levels_.back();
    const bool first = current.members++ == 0;
    if (current.on_one_line) {
      if (!first) fields_.text(", ", 2);
      return;
    }
    new_line(!first);
  }
  // A line end after a comma when `comma`, and the indent of the level.
  void new_line(bool comma);

  std::string& out_;
  json_buffer fields_;
  std::vector<level> levels_;
  bool after_name_ = false;
  std::vector<level> part_start_;  // of a part: the levels it began at
  std::size_t piece_ = 0;
  std::function<void(std::string&)> drain_;
};

}  // namespace morvek
