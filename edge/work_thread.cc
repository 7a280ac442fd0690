#include "edge/work_thread.h"

#include <cstring>
#include <system_error>
#include <utility>

namespace edge {

piece_worker::piece_worker(consumer consume, std::size_t piece_size,
                           std::size_t pieces_in_flight, bool use_thread)
    : consume_(std::move(consume)),
      piece_size_(piece_size == 0 ? 1 : piece_size),
      in_flight_(pieces_in_flight == 0 ? 1 : pieces_in_flight) {
  current_.grow(piece_size_);
  // Room for every piece there can be (the one being filled, those
  // waiting, the one being consumed): the consumer's thread puts them back
  // without an allocation, which could fail where nothing catches it.
  spare_.reserve(in_flight_ + 2);
  if (!use_thread) return;
  try {
    thread_ = std::thread([this] { run(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: the pieces are consumed as they are handed over.
  }
}

piece_worker::~piece_worker() {
  if (!threaded_) return;
  {
    // Not finished: the producer gave up, and what waits is dropped.
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
    failed_ = true;
    full_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void piece_worker::buffer::grow(std::size_t at_least) {
  if (at_least <= capacity) return;
  std::unique_ptr<char[]> bigger(new char[at_least]);
  if (size != 0) std::memcpy(bigger.get(), data.get(), size);
  data = std::move(bigger);
  capacity = at_least;
}

void piece_worker::consume_one(std::string_view piece) {
  try {
    consume_(piece);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = std::current_exception();
    failed_ = true;
    full_.clear();
  }
}

void piece_worker::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !full_.empty() || closing_; });
    if (full_.empty()) return;  // closing, and nothing left
    buffer piece = std::move(full_.front());
    full_.pop_front();
    const bool skip = failed_;
    busy_ = true;
    lock.unlock();
    if (!skip) consume_one(piece.view());
    piece.size = 0;
    lock.lock();
    busy_ = false;
    spare_.push_back(std::move(piece));
    // A producer that waits for room waits for half the pieces to be
    // consumed (finish(), for all of them): it is woken once for several
    // pieces, not at every one, where each wake cost both threads a
    // system call.
    if (full_.size() <= in_flight_ / 2) {
      lock.unlock();
      changed_.notify_all();
      lock.lock();
    }
  }
}

void piece_worker::hand_over() {
  if (current_.size == 0) return;
  if (!threaded_) {
    bool skip;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      skip = failed_;
    }
    if (!skip) consume_one(current_.view());
    current_.size = 0;
    return;
  }
  buffer next;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (full_.size() >= in_flight_)
      changed_.wait(lock, [this] { return full_.size() <= in_flight_ / 2 || failed_; });
    if (failed_) {
      current_.size = 0;  // dropped: the consumer has stopped
      return;
    }
    full_.push_back(std::move(current_));
    if (!spare_.empty()) {
      next = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  changed_.notify_all();
  current_ = std::move(next);
  current_.size = 0;
  current_.grow(piece_size_);
}

void piece_worker::finish() {
  hand_over();
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (threaded_)
      changed_.wait(lock, [this] { return (full_.empty() && !busy_) || failed_; });
    error = error_;
  }
  if (error) std::rethrow_exception(error);
}

bool piece_worker::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

background_job::~background_job() {
  if (thread_.joinable()) thread_.join();
}

void background_job::start(std::function<void()> job, bool use_thread) {
  error_ = nullptr;
  if (use_thread) {
    try {
      thread_ = std::thread([this, job] {
        try {
          job();
        } catch (...) {
          error_ = std::current_exception();
        }
      });
      return;
    } catch (const std::system_error&) {
      // No thread to be had: finish() runs the job.
    }
  }
  job_ = std::move(job);
}

void background_job::finish() {
  if (thread_.joinable()) {
    thread_.join();
  } else if (job_) {
    std::function<void()> job = std::move(job_);
    job_ = nullptr;
    try {
      job();
    } catch (...) {
      error_ = std::current_exception();
    }
  }
  std::exception_ptr error = std::move(error_);
  error_ = nullptr;
  if (error) std::rethrow_exception(error);
}

}  // namespace edge
