#include "scan/line_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace morvek {

namespace {
constexpr std::size_t initial_buffer = 1 << 18;
}

line_reader::line_reader(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) {
    error_ = errno;
    return;
  }
  struct stat info;
  const bool known = fstat(fileno(file_), &info) == 0;
  if (!known || S_ISDIR(info.st_mode)) {
    error_ = known ? EISDIR : errno;
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);  // we buffer ourselves
  buffer_.resize(initial_buffer);
}

line_reader::~line_reader() {
  if (file_ != nullptr) std::fclose(file_);
}

// Moves the unread bytes to the front, grows the buffer when a single line
// fills it, and reads more. False when nothing more can be read.
bool line_reader::fill() {
  if (at_eof_ || failed_ || file_ == nullptr) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    first_nul_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
  const std::size_t old_end = end_;
  errno = 0;
  std::size_t got = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  end_ += got;
  if (first_nul_ == old_end) find_nul(old_end);
  if (got == 0) {
    if (std::ferror(file_)) {
      failed_ = true;
      error_ = errno != 0 ? errno : EIO;
    }
    at_eof_ = true;
    return false;
  }
  return true;
}

void line_reader::find_nul(std::size_t from) {
  const void* nul = std::memchr(buffer_.data() + from, '\0', end_ - from);
  first_nul_ = nul == nullptr
                   ? end_
                   : static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data());
}

void line_reader::give(std::size_t length, std::size_t next_begin, std::string_view& line) {
  line = std::string_view(buffer_.data() + begin_, length);
  line_has_nul_ = first_nul_ < begin_ + length;
  begin_ = next_begin;
  if (first_nul_ < begin_) find_nul(begin_);
}

bool line_reader::next_block(std::string_view& block) {
  std::size_t scanned = begin_;
  for (;;) {
    // The last line end among the bytes not given yet.
    std::size_t stop = end_;
    while (stop > scanned && buffer_[stop - 1] != '\n') --stop;
    if (stop > scanned) {
      block = std::string_view(buffer_.data() + begin_, stop - begin_);
      begin_ = stop;
      return true;
    }
    std::size_t pending = end_ - begin_;
    if (!fill()) {
      if (failed_ || pending == 0) return false;
      // The last line, without its line end.
      block = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scanned = begin_ + pending;
  }
}

bool line_reader::next(std::string_view& line) {
  std::size_t scanned = begin_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    const void* newline = std::memchr(start, '\n', end_ - scanned);
    if (newline != nullptr) {
      std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(newline) -
                                                  buffer_.data());
      std::size_t length = stop - begin_;
      if (length > 0 && buffer_[stop - 1] == '\r') --length;
      give(length, stop + 1, line);
      return true;
    }
    std::size_t pending = end_ - begin_;
    if (!fill()) {
      if (failed_ || pending == 0) return false;
      // The last line, without its line end.
      give(end_ - begin_, end_, line);
      return true;
    }
    scanned = begin_ + pending;
  }
}

}  // namespace morvek
