// The lines of MORVEK.CFG as both of its readers see them: comment lines
// (a first character '#', or nothing at all) are skipped, every other line
// is a configuration line. Messages name lines by their number in the file,
// comments included.
#pragma once

#include <string>
#include <string_view>

#include "scan/line_reader.h"

namespace morvek {

class config_file {
 public:
  explicit config_file(const std::string& path) : reader_(path) {}

  bool is_open() const { return reader_.is_open(); }

  // The next configuration line, valid until the next call; false at the end
  // of the file.
  bool next(std::string_view& line);

  // Number of the last line read in the file, from 1, comments included.
  int file_line() const { return file_line_; }
  // Number of the last configuration line returned, from 1.
  int config_line() const { return config_line_; }

 private:
  line_reader reader_;
  int file_line_ = 0;
  int config_line_ = 0;
};

}  // namespace morvek
