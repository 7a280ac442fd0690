// The lines of MORVEK.CFG as both of its readers see them: comment lines
// (a first character '#', or nothing at all) are skipped, every other line
// is a configuration line. Messages name lines by their number in the file,
// comments included.
//
// A file carried over from DOS or Windows reads as it did there: a UTF-8
// byte-order mark at its start (Notepad) is not part of the first line, and
// the first end-of-file byte 0x1A (a DOS editor) ends the file.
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
  // of the file and on a read error.
  bool next(std::string_view& line);

  // Whether the reading stopped on a read error; error() is its errno, or
  // that of a file that could not be opened.
  bool failed() const { return reader_.failed(); }
  int error() const { return reader_.error(); }

  // Number of the last line read in the file, from 1, comments included.
  int file_line() const { return file_line_; }
  // Number of the last configuration line returned, from 1.
  int config_line() const { return config_line_; }

 private:
  line_reader reader_;
  int file_line_ = 0;
  int config_line_ = 0;
  bool at_end_mark_ = false;
};

}  // namespace morvek
