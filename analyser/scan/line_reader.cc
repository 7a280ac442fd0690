#include "scan/line_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace morvek {

namespace {
constexpr std::size_t initial_buffer = 1 << 18;
// The blocks read ahead are a quarter of that: a port of half a million
// stations holds eight of them, with their fields and records, at the end
// of its scan, where its memory peaks.
constexpr std::size_t ahead_block = initial_buffer / 4;
// The lines of a block's worth of log lines of 16 bytes or more.
constexpr std::size_t usual_block_lines = ahead_block / 16;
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

bool line_reader::next_block(std::string_view& block, std::size_t limit) {
  std::size_t scanned = begin_;
  for (;;) {
    // The last line end among the bytes not given yet, within `limit` of
    // them when a line ends there.
    if (end_ - begin_ > limit && begin_ + limit > scanned) {
      std::size_t cut = begin_ + limit;
      while (cut > scanned && buffer_[cut - 1] != '\n') --cut;
      if (cut > scanned) {
        block = std::string_view(buffer_.data() + begin_, cut - begin_);
        begin_ = cut;
        return true;
      }
    }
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

namespace morvek {

line_block_reader::line_block_reader(line_reader& reader, bool use_thread,
                                     block_preparer prepare, unsigned threads)
    : reader_(reader), prepare_(std::move(prepare)) {
  if (threads == 0 || !use_thread) threads = 1;
  blocks_.resize(use_thread ? blocks_per_thread * threads : 1);
  made_.assign(blocks_.size(), 0);
  // The blocks' room for a buffer's worth of lines of the usual length is
  // taken here, on the caller's thread, so that the reading threads
  // allocate only for blocks of many short lines or very long ones; a log
  // read beside the scan is then read without an allocation of its own.
  for (line_block& block : blocks_) {
    block.bytes.reserve(ahead_block);
    block.lines.reserve(2 * usual_block_lines);
    if (prepare_) {
      block.fields.reserve(usual_block_lines);
      block.decoded.reserve(usual_block_lines);
    }
  }
  if (!use_thread) return;
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { run(); });
  } catch (const std::system_error&) {
    // Fewer threads, or none to be had: next() then reads each block itself.
    if (threads_.empty()) blocks_.resize(1);
  }
}

line_block_reader::~line_block_reader() { stop_threads(); }

void line_block_reader::stop_threads() {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

// The next block of the reader copied into `block`. False when there is
// none.
bool line_block_reader::copy_next(line_block& block) {
  std::string_view bytes;
  if (!reader_.next_block(bytes, ahead_block)) return false;
  block.bytes.assign(bytes.begin(), bytes.end());
  return true;
}

// The lines of a copied block found as for_each_line finds them, and the
// block prepared.
void line_block_reader::cut(line_block& block) {
  const char* const data = block.bytes.data();
  const std::size_t size = block.bytes.size();
  block.may_hold_nul = std::memchr(data, '\0', size) != nullptr;
  block.lines.clear();
  block.fields.clear();
  block.decoded.clear();
  block.events.handled = false;
  block.indexed = size <= UINT32_MAX;
  if (!block.indexed) {
    if (prepare_) prepare_(block);
    return;
  }
  auto index = [&](std::string_view line, bool) {
    block.lines.push_back(static_cast<uint32_t>(line.data() - data));
    block.lines.push_back(static_cast<uint32_t>(line.size()));
  };
  line_reader::for_each_line_of(std::string_view(data, size), false, index);
  if (prepare_) prepare_(block);
}

bool line_block_reader::make(line_block& block) {
  if (!copy_next(block)) return false;
  cut(block);
  return true;
}

// The blocks end at `turn`, with `error` (none at the end of the file),
// unless an earlier turn ended them already.
void line_block_reader::end_at(std::size_t turn, std::exception_ptr error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (turn < end_) {
      end_ = turn;
      error_ = std::move(error);
    }
  }
  changed_.notify_all();
}

void line_block_reader::run() {
  for (;;) {
    std::size_t turn = 0;
    line_block* block = nullptr;
    try {
      // The file, one thread at a time, in the order of the turns.
      std::lock_guard<std::mutex> at_file(reading_);
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] {
          return stop_ || begun_ >= end_ || begun_ - taken_ < blocks_.size();
        });
        if (stop_ || begun_ >= end_) return;
        turn = begun_++;
        block = &blocks_[turn % blocks_.size()];
      }
      if (!copy_next(*block)) {
        end_at(turn, nullptr);
        return;
      }
    } catch (...) {
      end_at(turn, std::current_exception());
      return;
    }
    try {
      cut(*block);
    } catch (...) {
      end_at(turn, std::current_exception());
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      made_[turn % blocks_.size()] = turn + 1;
    }
    changed_.notify_all();
  }
}

const line_block* line_block_reader::next() {
  if (threads_.empty()) {
    if (done_) return nullptr;
    if (make(blocks_[0])) return &blocks_[0];
    done_ = true;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (taking_) {
    ++taken_;
    taking_ = false;
    // A reading thread waits for room only when it is blocks ahead.
    changed_.notify_all();
  }
  const std::size_t slot = taken_ % blocks_.size();
  changed_.wait(lock, [this, slot] { return taken_ >= end_ || made_[slot] == taken_ + 1; });
  if (taken_ < end_) {
    taking_ = true;
    return &blocks_[slot];
  }
  if (error_) {
    std::exception_ptr error = error_;
    error_ = nullptr;
    std::rethrow_exception(error);
  }
  return nullptr;
}

}  // namespace morvek
