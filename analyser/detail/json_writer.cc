#include "detail/json_writer.h"

#include "console/stream_console.h"
#include "edge/text_format.h"

namespace morvek {

using edge::appendf;

namespace {

bool plain(unsigned char byte) { return byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\'; }

}  // namespace

void append_json_string(std::string& out, std::string_view bytes) {
  out += '"';
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Callsigns and file names are mostly plain: they go in whole runs.
    std::size_t end = i;
    while (end < bytes.size() && plain(static_cast<unsigned char>(bytes[end]))) ++end;
    out.append(bytes.data() + i, end - i);
    if (end == bytes.size()) break;
    const unsigned char byte = static_cast<unsigned char>(bytes[end]);
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7f)
          appendf(out, "\\u%04x", byte);
        else
          out += cp437_to_utf8(bytes.substr(end, 1));
    }
    i = end + 1;
  }
  out += '"';
}

void append_json_name(std::string& out, std::string_view bytes) {
  const std::string_view::size_type first = bytes.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    out += "\"\"";
    return;
  }
  const std::string_view::size_type last = bytes.find_last_not_of(' ');
  append_json_string(out, bytes.substr(first, last - first + 1));
}

void json_writer::new_line() {
  out_ += '\n';
  out_.append(2 * levels_.size(), ' ');
}

void json_writer::before_value() {
  if (after_name_) {
    after_name_ = false;
    return;
  }
  if (levels_.empty()) return;
  level& current = levels_.back();
  if (current.members++ > 0) out_ += current.on_one_line ? ", " : ",";
  if (!current.on_one_line) new_line();
}

void json_writer::name(const char* member) {
  before_value();
  out_ += '"';
  out_ += member;
  out_ += "\": ";
  after_name_ = true;
}

void json_writer::number(int64_t value) {
  before_value();
  appendf(out_, "%lld", static_cast<long long>(value));
}

void json_writer::hundredths(int64_t value) {
  before_value();
  const char* sign = value < 0 ? "-" : "";
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  appendf(out_, "%s%lld.%02lld", sign, magnitude / 100, magnitude % 100);
}

void json_writer::open(char bracket, bool on_one_line) {
  before_value();
  out_ += bracket;
  const bool inside_one_line = !levels_.empty() && levels_.back().on_one_line;
  levels_.push_back({on_one_line || inside_one_line});
}

void json_writer::close(char bracket) {
  const level closed = levels_.back();
  levels_.pop_back();
  if (!closed.on_one_line && closed.members > 0) new_line();
  out_ += bracket;
  if (levels_.empty()) out_ += '\n';
}

}  // namespace morvek
