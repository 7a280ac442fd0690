// Reads a text file line by line, whole lines of any length.
//
// A line ends at LF; a CR right before the LF is not part of it, so files
// written with DOS or Unix line ends read the same. The last line may lack
// its line end.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "scan/block_events.h"
#include "scan/log_fields.h"

namespace morvek {

class line_reader;

// A block of whole lines as line_reader gives them, copied out of its
// buffer, with where each line begins and how long it is (without its LF
// or the CR before it).
struct line_block {
  std::vector<char> bytes;
  std::vector<uint32_t> lines;  // begin and length of each line, in pairs
  // False for a block too long to be told in 32 bits: its lines are found
  // by who reads it.
  bool indexed = false;
  bool may_hold_nul = false;  // the block holds a NUL byte
  // What a block_preparer made of the lines, when it was given one: the
  // fields of each line, and whether it decoded (1) or not (0).
  std::vector<log_fields> fields;
  std::vector<uint8_t> decoded;
  // What a preparer that handles the lines ahead made of them.
  block_events events;

  // The lines, one by one to `handle(line)`.
  template <typename Handle>
  void for_each_line(Handle&& handle) const;
};

// Work done on each block as it is read, on the reading thread.
using block_preparer = std::function<void(line_block& block)>;

// The blocks of a reader, read and cut into lines on threads of their own a
// few blocks ahead of who takes them, so that the taker only handles the
// lines. The blocks come in the file's order, as the reader's own
// for_each_line takes them, and the reading ends where it would: at the end
// of the file or on a read error (the reader's failed() tells, once the
// last block was taken). What the reading threw (std::bad_alloc) is thrown
// by next() after the blocks read before it. When no thread can be started
// (or `use_thread` is false), next() reads each block itself.
//
// With more than one thread, the threads take turns at the file: each reads
// the next block of it and copies it out, one after the other in the
// file's order, then cuts and prepares it while the next thread reads.
class line_block_reader {
 public:
  // `prepare`, when given, is done on each block after it is read, on
  // `threads` threads at most.
  line_block_reader(line_reader& reader, bool use_thread = true, block_preparer prepare = {},
                    unsigned threads = 1);
  // Stops the reading threads where they are (a taker that gave up).
  ~line_block_reader();
  line_block_reader(const line_block_reader&) = delete;
  line_block_reader& operator=(const line_block_reader&) = delete;

  // The next block, valid until the next call; null when there is none.
  const line_block* next();

 private:
  static constexpr std::size_t blocks_per_thread = 2;
  static constexpr std::size_t no_end = SIZE_MAX;
  bool copy_next(line_block& block);
  void cut(line_block& block);
  bool make(line_block& block);
  void run();
  void end_at(std::size_t turn, std::exception_ptr error);
  void stop_threads();

  line_reader& reader_;
  block_preparer prepare_;
  std::vector<line_block> blocks_;
  // By slot of blocks_: 1 + the turn of the block made there, 0 for none.
  std::vector<std::size_t> made_;
  std::mutex reading_;  // held by the thread at the file
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t begun_ = 0;   // blocks begun by the threads so far
  std::size_t taken_ = 0;   // blocks the taker is done with
  bool taking_ = false;     // the taker holds block taken_
  std::size_t end_ = no_end;  // the turn with no block: the end, or error_
  bool stop_ = false;       // the taker gave up
  std::exception_ptr error_;
  std::vector<std::thread> threads_;
  bool done_ = false;  // without threads: no more blocks
};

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
      const bool nul = std::memchr(block.data(), '\0', block.size()) != nullptr;
      for_each_line_of(block, nul, handle);
    }
  }

  // What for_each_line does, each block read and cut into lines on a thread
  // beside the caller's (line_block_reader): the same lines, in the same
  // order, with the same `may_hold_nul`, and the reading ends the same way.
  // The log's scan reads through this; the reader test holds it to
  // for_each_line.
  template <typename Handle>
  void for_each_line_read_ahead(Handle&& handle, bool use_thread = true, unsigned threads = 1) {
    line_block_reader blocks(*this, use_thread, {}, threads);
    while (const line_block* block = blocks.next()) {
      const bool nul = block->may_hold_nul;
      block->for_each_line([&handle, nul](std::string_view line) { handle(line, nul); });
    }
  }

 private:
  friend class line_block_reader;
  friend struct line_block;

  // The lines of a block, one by one to `handle(line, nul)`.
  template <typename Handle>
  static void for_each_line_of(std::string_view block, bool nul, Handle& handle) {
    const char* at = block.data();
    const char* const end = at + block.size();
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

  // Whole lines, each with its LF, up to the last LF read; at the end of the
  // file the last line without it.
  // At most `limit` bytes of them when a line ends within them.
  bool next_block(std::string_view& block, std::size_t limit = SIZE_MAX);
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

template <typename Handle>
void line_block::for_each_line(Handle&& handle) const {
  const char* data = bytes.data();
  if (indexed) {
    const uint32_t* line = lines.data();
    const uint32_t* const end = line + lines.size();
    for (; line != end; line += 2) handle(std::string_view(data + line[0], line[1]));
    return;
  }
  auto each = [&handle](std::string_view line, bool) { handle(line); };
  line_reader::for_each_line_of(std::string_view(data, bytes.size()), false, each);
}

}  // namespace morvek
