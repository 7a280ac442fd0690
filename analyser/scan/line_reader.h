// Reads a text file line by line, whole lines of any length.
//
// A line ends at LF; a CR right before the LF is not part of it, so files
// written with DOS or Unix line ends read the same. The last line may lack
// its line end.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

class line_reader {
 public:
  // Opens `path` for reading. A directory counts as a file that cannot be
  // opened.
  explicit line_reader(const std::string& path);
  ~line_reader();
  line_reader(const line_reader&) = delete;
  line_reader& operator=(const line_reader&) = delete;

  bool is_open() const { return file_ != nullptr; }

  // The next line, valid until the next call. False at the end of the file
  // or after a read error (see failed()).
  bool next(std::string_view& line);

  // True when reading stopped on an error rather than at the end.
  bool failed() const { return failed_; }

  // The errno of a file that could not be opened (EISDIR for a directory)
  // or of the read error.
  int error() const { return error_; }

  // Whether the line next() gave last may hold a NUL byte. Log lines never
  // do, and a reader that knows it spares every line the search for one.
  bool line_may_hold_nul() const { return line_has_nul_; }

 private:
  bool fill();
  void find_nul(std::size_t from);
  void give(std::size_t length, std::size_t next_begin, std::string_view& line);

  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  bool at_eof_ = false;
  bool failed_ = false;
  int error_ = 0;
  // The first NUL byte in buffer_ at or after begin_, or end_ when none.
  std::size_t first_nul_ = 0;
  bool line_has_nul_ = false;
};

}  // namespace morvek
