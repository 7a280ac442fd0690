#include "record_reader.h"

#include <cerrno>
#include <cstring>

#include "input_file.h"

namespace zentravo {

namespace {

constexpr std::size_t layout_probe = 18;  // bytes that decide the record size
constexpr std::size_t short_record = 14;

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

void record_reader::choose_fields() {
  // Where the records begin in the file; -1 when the file cannot be read
  // again, and every byte read is kept instead.
  const long long position = file_position(fd_);
  const long long records_start =
      position < 0 ? -1 : position - static_cast<long long>(end_ - begin_);
  channel_bytes_probe probe;
  std::size_t looked = 0;  // bytes from begin_ whose records were looked at
  bool dropped = false;    // records were let go and must be read again
  for (;;) {
    const std::size_t whole = (end_ - begin_ - looked) / short_record;
    probe.look_at(buffer_.data() + begin_ + looked, whole);
    looked += whole * short_record;
    if (probe.decided() || at_end_) break;
    if (records_start >= 0) {
      begin_ += looked;  // let them go: room for the next piece
      looked = 0;
      dropped = true;
    } else if (end_ - begin_ == buffer_.size()) {
      buffer_.resize(buffer_.size() * 2);
    }
    fill(end_ - begin_ + 1);
  }
  fields_ = probe.result();
  if (dropped && !failed_ && !seek_to(fd_, records_start)) failed_ = true;
  if (failed_) {
    // A file that could not be looked at whole gives no records at all.
    at_end_ = true;
    begin_ = end_ = 0;
  } else if (dropped) {
    begin_ = end_ = 0;
    at_end_ = false;
  }
}

bool record_reader::next(connection_record& out) {
  if (!layout_known_) {
    fill(layout_probe);
    layout_ = choose_layout(buffer_.data() + begin_, end_ - begin_);
    if (layout_ == record_layout::time64)
      fields_ = channel_bytes::separate;
    else
      choose_fields();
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
