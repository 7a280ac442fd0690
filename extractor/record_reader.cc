#include "record_reader.h"

#include <cerrno>
#include <cstring>

#include "input_file.h"

namespace zentravo {

namespace {

constexpr std::size_t layout_probe = 18;  // bytes that decide the layout

}  // namespace

record_reader::record_reader(int fd, std::size_t buffer_size)
    : fd_(fd), buffer_(buffer_size < layout_probe ? layout_probe : buffer_size) {}

void record_reader::fill(std::size_t wanted) {
  if (end_ - begin_ >= wanted || at_end_) return;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ < wanted && !at_end_) {
    long long got = read_some(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed_ = true;
      error_ = errno;
    }
    if (got <= 0) {
      at_end_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(got);
  }
}

bool record_reader::next(connection_record& out) {
  if (!layout_known_) {
    fill(layout_probe);
    layout_ = choose_layout(buffer_.data() + begin_, end_ - begin_);
    layout_known_ = true;
  }
  const std::size_t size = record_size(layout_);
  fill(size);
  if (end_ - begin_ < size) return false;
  decode_record(buffer_.data() + begin_, layout_, out);
  begin_ += size;
  return true;
}

}  // namespace zentravo
