#include "config_file.h"

namespace morvek {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr char end_of_file_mark = '\x1A';

}  // namespace

bool config_file::next(std::string_view& line) {
  while (!at_end_mark_ && reader_.next(line)) {
    if (file_line_ == 0 && line.substr(0, byte_order_mark.size()) == byte_order_mark)
      line.remove_prefix(byte_order_mark.size());
    const std::string_view::size_type mark = line.find(end_of_file_mark);
    if (mark != std::string_view::npos) {
      at_end_mark_ = true;
      // The mark right after a line end: that line was the last.
      if (mark == 0) return false;
      line = line.substr(0, mark);
    }
    ++file_line_;
    if (line.empty() || line.front() == '#') continue;
    ++config_line_;
    return true;
  }
  return false;
}

}  // namespace morvek
