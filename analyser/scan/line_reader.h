// Reads a text file line by line, whole lines of any length.
//
// A line ends at LF; a CR right before the LF is not part of it, so files
// written with DOS or Unix line ends read the same. The last line may lack
// its line end.
#pragma once

#include <cstdio>
#include <cstring>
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

  // The lines next() gives, one by one to `handle(line, may_hold_nul)`,
  // taken from a buffer's worth of whole lines at a time: the block's
  // bytes are searched once for a NUL and no bookkeeping is done per line.
  // `may_hold_nul` is false only when the line holds no NUL byte. Stops at
  // the end of the file or on a read error (see failed()). Not to be mixed
  // with next() on one reader.
  template <typename Handle>
  void for_each_line(Handle&& handle) {
    std::string_view block;
    while (next_block(block)) {
      const char* at = block.data();
      const char* const end = at + block.size();
      const bool nul = std::memchr(at, '\0', block.size()) != nullptr;
      while (at < end) {
        const char* newline =
            static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        const char* stop = newline != nullptr ? newline : end;
        std::size_t length = static_cast<std::size_t>(stop - at);
        if (newline != nullptr && length > 0 && stop[-1] == '\r') --length;
        handle(std::string_view(at, length), nul);
        at = newline != nullptr ? newline + 1 : end;
      }
    }
  }

 private:
  // Whole lines, each with its LF, up to the last LF read; at the end of the
  // file the last line without it.
  bool next_block(std::string_view& block);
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
