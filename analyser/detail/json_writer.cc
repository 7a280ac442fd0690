/*
 * Turns bytes and values into JSON text and lays a document out around them. The quoting is done
 * in put_json_string, which writes through a json_buffer: the writer's own, or a short-lived one
 * that the free functions put over the caller's string. Names, values and opening brackets pass
 * through before_value, which settles the comma and the line end, while open and close keep the
 * stack of levels that gives the indent. append_part joins in the text that a second writer made
 * from a copy of that stack. Calls have to nest: a name before the value of a member, and a close
 * for an open container.
 */
#include "detail/json_writer.h"

#include <algorithm>
#include <cstring>

#include "console/stream_console.h"

namespace morvek {

namespace {

bool plain(unsigned char byte) { return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\'; }

// `bytes` as a quoted JSON string, into `out`.
void put_json_string(json_buffer& out, std::string_view bytes) {
  static constexpr char hex[] = "0123456789abcdef";
  out.text("\"", 1);
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Callsigns and file names are mostly plain: they go in whole runs.
    std::size_t end = i;
    while (end < bytes.size() && plain(static_cast<unsigned char>(bytes[end]))) ++end;
    out.text(bytes.data() + i, end - i);
    // The run reached the end, so there is no byte left to escape and bytes[end] must not be read.
    if (end == bytes.size()) break;
    const unsigned char byte = static_cast<unsigned char>(bytes[end]);
    switch (byte) {
      case '"': out.text("\\\"", 2); break;
      case '\\': out.text("\\\\", 2); break;
      case '\b': out.text("\\b", 2); break;
      case '\f': out.text("\\f", 2); break;
      case '\n': out.text("\\n", 2); break;
      case '\r': out.text("\\r", 2); break;
      case '\t': out.text("\\t", 2); break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          // "\\u%04x"
          const char escape[6] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xf]};
          out.text(escape, sizeof escape);
        } else {
          const std::string character = cp437_to_utf8(bytes.substr(end, 1));
          out.text(character.data(), character.size());
        }
    }
    i = end + 1;
  }
  out.text("\"", 1);
}

// The bytes without the blanks that pad them, leading ones too.
std::string_view without_padding(std::string_view bytes) {
  const std::string_view::size_type first = bytes.find_first_not_of(' ');
  // Nothing but blanks, or nothing at all: an empty view, written as "".
  if (first == std::string_view::npos) return {};
  const std::string_view::size_type last = bytes.find_last_not_of(' ');
  return bytes.substr(first, last - first + 1);
}

}  // namespace

// The buffer reaches `out` when `writer` is destroyed at the end of the call, after whatever `out`
// held before.
void append_json_string(std::string& out, std::string_view bytes) {
  json_buffer writer(out);
  put_json_string(writer, bytes);
}

void append_json_name(std::string& out, std::string_view bytes) {
  append_json_string(out, without_padding(bytes));
}

void json_writer::new_line(bool comma) {
  // The comma, the line end and the indent in one piece, up to a depth of 32.
  static constexpr char lines[] =
      ",\n                                                                ";
  // At depth 32 with a comma the size is 2 + 64 = 66, the whole of `lines`. Depth 33 needs 68 and
  // takes the loop below, which writes 64 blanks and then 2.
  const std::size_t indent = 2 * levels_.size();
  const char* from = comma ? lines : lines + 1;
  const std::size_t size = (comma ? 2 : 1) + indent;
  if (from + size <= lines + sizeof lines - 1) {
    fields_.text(from, size);
    return;
  }
  fields_.text(from, comma ? 2 : 1);
  for (std::size_t left = indent; left > 0;) {
    const std::size_t piece = std::min(left, sizeof lines - 3);
    fields_.text(lines + 2, piece);
    left -= piece;
  }
}

// The comma and the indent go out ahead of the name. after_name_ then makes before_value write
// nothing for the value that follows, and keeps it from being counted as a second member.
void json_writer::name(std::string_view member) {
  before_value();
  // "\"member\": " in one piece.
  char quoted[64];
  if (member.size() + 4 <= sizeof quoted) {
    quoted[0] = '"';
    std::memcpy(quoted + 1, member.data(), member.size());
    std::memcpy(quoted + 1 + member.size(), "\": ", 3);
    fields_.text(quoted, member.size() + 4);
  } else {
    fields_.text("\"", 1);
    fields_.text(member.data(), member.size());
    fields_.text("\": ", 3);
  }
  after_name_ = true;
}

// 925 gives the units 9 and the digits '2' and '5'. The sign is written apart because the units of
// -5 are 0, which has no sign of its own: "-0.05".
void json_writer::hundredths(int64_t value) {
  before_value();
  // "%s%lld.%02lld" of the sign, the units and the hundredths.
  if (value < 0) fields_.text("-", 1);
  const int64_t magnitude = value < 0 ? -value : value;
  fields_.integer(magnitude / 100);
  const char cents[3] = {'.', static_cast<char>('0' + magnitude % 100 / 10),
                         static_cast<char>('0' + magnitude % 10)};
  fields_.text(cents, sizeof cents);
}

void json_writer::string(std::string_view bytes) {
  before_value();
  put_json_string(fields_, bytes);
}

void json_writer::trimmed(std::string_view bytes) {
  before_value();
  put_json_string(fields_, without_padding(bytes));
}

// Both buffers are emptied first: the part's so that its string is complete, this writer's so that
// its earlier text comes before the part's.
void json_writer::append_part(json_writer& part) {
  part.flush();
  fields_.flush();
  // A part neither closes nor leaves open a level of this writer: its
  // levels are these, with the members it added.
  for (std::size_t i = 0; i < levels_.size() && i < part.levels_.size(); ++i)
    levels_[i].members += part.levels_[i].members - part.part_start_[i].members;
  // A part may end on a name; the next value made here then belongs to it.
  after_name_ = part.after_name_;
  const std::string& text = part.out_;
  if (!drain_) {
    out_ += text;
  } else {
    for (std::size_t at = 0; at < text.size();) {
      // With pieces of 4, a text of 10 goes as 4, 4 and 2. A piece of 0 takes the text whole, as
      // steps of 0 would never end.
      const std::size_t size = std::min(piece_ > 0 ? piece_ : text.size(), text.size() - at);
      out_.append(text, at, size);
      at += size;
      if (out_.size() >= piece_) drain_(out_);
    }
  }
  part.out_.clear();
}

// before_value comes before the push, so that the container counts as a member of the level around
// it. One line is inherited by whatever is opened inside.
void json_writer::open(char bracket, bool on_one_line) {
  before_value();
  fields_.text(&bracket, 1);
  const bool inside_one_line = !levels_.empty() && levels_.back().on_one_line;
  levels_.push_back({on_one_line || inside_one_line});
}

// The level is popped before new_line, which puts the bracket at the indent of the level outside.
// An empty container gets no line end: "[]". Closing the outermost one ends the document and
// flushes it.
void json_writer::close(char bracket) {
  const level closed = levels_.back();
  levels_.pop_back();
  if (!closed.on_one_line && closed.members > 0) new_line(false);
  fields_.text(&bracket, 1);
  if (levels_.empty()) {
    fields_.text("\n", 1);
    fields_.flush();
  }
}

}  // namespace morvek
