// Work done on a thread of its own beside the caller's: a stream of pieces
// consumed in the order they are made (piece_worker), or one job whose end
// is waited for (background_job).
//
// Either runs its work on the calling thread instead when no thread can be
// started (or when asked to): the results are the same, on one core. What
// the work throws is kept and thrown again by finish(), on the caller's
// thread, so that a program's one error boundary sees it as before. No
// thread outlives its object.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace edge {

class piece_worker {
 public:
  using consumer = std::function<void(std::string_view piece)>;

  // `consume` is given every piece handed over, once each and in order.
  // At most `pieces_in_flight` wait for it; the producer waits beyond them.
  // `use_thread` false: every piece is consumed as it is handed over.
  piece_worker(consumer consume, std::size_t piece_size, std::size_t pieces_in_flight = 4,
               bool use_thread = true);
  ~piece_worker();
  piece_worker(const piece_worker&) = delete;
  piece_worker& operator=(const piece_worker&) = delete;

  // Room for `size` bytes at the end of the piece being filled, which is
  // handed over first when it has not that much left: a record written
  // there never straddles two pieces. used() says how much of it was
  // written.
  char* room(std::size_t size) {
    if (current_.size + size > piece_size_ && current_.size != 0) hand_over();
    if (current_.size + size > current_.capacity) current_.grow(current_.size + size);
    return current_.data.get() + current_.size;
  }
  void used(std::size_t written) { current_.size += written; }
  void append(std::string_view bytes) {
    char* to = room(bytes.size());
    bytes.copy(to, bytes.size());
    used(bytes.size());
  }

  // Hands over the piece being filled, if it holds anything.
  void hand_over();
  // Hands over what is left, waits until every piece is consumed, and
  // throws what the consumer threw, if anything.
  void finish();
  // Whether the consumer threw: what it is handed from then on is dropped.
  bool failed() const;

 private:
  // A piece's bytes: unlike a string, room made in it is not filled first.
  struct buffer {
    std::unique_ptr<char[]> data;
    std::size_t size = 0, capacity = 0;
    void grow(std::size_t at_least);
    std::string_view view() const { return {data.get(), size}; }
  };

  void run();
  void consume_one(std::string_view piece);

  consumer consume_;
  std::size_t piece_size_;
  std::size_t in_flight_;
  buffer current_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<buffer> full_;
  std::vector<buffer> spare_;
  bool busy_ = false;  // the consumer is at a piece
  bool closing_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
  std::thread thread_;
  bool threaded_ = false;
};

class background_job {
 public:
  background_job() = default;
  ~background_job();
  background_job(const background_job&) = delete;
  background_job& operator=(const background_job&) = delete;

  // Starts `job` on a thread of its own; when none can be started (or
  // `use_thread` is false), it is run by finish() instead.
  void start(std::function<void()> job, bool use_thread = true);
  bool started() const { return static_cast<bool>(job_) || thread_.joinable(); }
  // Waits for the job (or runs it), then throws what it threw, if anything.
  void finish();

 private:
  std::function<void()> job_;  // to run in finish(): no thread took it
  std::thread thread_;
  std::exception_ptr error_;
};

}  // namespace edge
