#include "config_file.h"

namespace morvek {

bool config_file::next(std::string_view& line) {
  while (reader_.next(line)) {
    ++file_line_;
    if (line.empty() || line.front() == '#') continue;
    ++config_line_;
    return true;
  }
  return false;
}

}  // namespace morvek
