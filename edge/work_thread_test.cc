#include "edge/work_thread.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace edge {
namespace {

// Records of a byte of length and that many bytes, written into pieces and
// read back: every record whole, in order, whatever the thread.
std::vector<std::string> records_through(bool use_thread, std::size_t piece_size,
                                         std::size_t in_flight, int count) {
  std::vector<std::string> seen;
  piece_worker worker(
      [&seen](std::string_view piece) {
        while (!piece.empty()) {
          const std::size_t size = static_cast<unsigned char>(piece[0]);
          if (piece.size() < 1 + size) throw std::logic_error("a record straddles two pieces");
          seen.emplace_back(piece.substr(1, size));
          piece.remove_prefix(1 + size);
        }
      },
      piece_size, in_flight, use_thread);
  for (int i = 0; i < count; ++i) {
    const std::string text(static_cast<std::size_t>(i % 200), static_cast<char>('a' + i % 26));
    char* to = worker.room(1 + 255);  // more room than it takes
    to[0] = static_cast<char>(text.size());
    std::memcpy(to + 1, text.data(), text.size());
    worker.used(1 + text.size());
  }
  worker.finish();
  return seen;
}

TEST(PieceWorker, GivesEveryRecordWholeAndInOrderWithOrWithoutAThread) {
  std::vector<std::string> expected;
  for (int i = 0; i < 5000; ++i)
    expected.emplace_back(static_cast<std::size_t>(i % 200), static_cast<char>('a' + i % 26));
  struct shape {
    std::size_t piece_size, in_flight;
  };
  // Pieces smaller than a record, of one record, and of many; one piece in
  // flight (the producer waits at every hand-over) and several.
  for (shape s : {shape{1, 1}, shape{256, 1}, shape{4096, 2}, shape{1 << 16, 4}}) {
    for (bool use_thread : {false, true}) {
      SCOPED_TRACE(std::to_string(s.piece_size) + " " + std::to_string(s.in_flight) +
                   (use_thread ? " thread" : " inline"));
      EXPECT_EQ(records_through(use_thread, s.piece_size, s.in_flight, 5000), expected);
    }
  }
}

TEST(PieceWorker, ThrowsWhatTheConsumerThrewAtFinishAndDropsTheRest) {
  for (bool use_thread : {false, true}) {
    SCOPED_TRACE(use_thread ? "thread" : "inline");
    int consumed = 0;
    piece_worker worker(
        [&consumed](std::string_view) {
          if (++consumed == 3) throw std::bad_alloc();
        },
        16, 2, use_thread);
    for (int i = 0; i < 1000; ++i) worker.append("0123456789abcdef");
    EXPECT_THROW(worker.finish(), std::bad_alloc);
    EXPECT_TRUE(worker.failed());
    EXPECT_EQ(consumed, 3);
  }
}

TEST(PieceWorker, GivenUpWithoutFinishingEndsItsThread) {
  int consumed = 0;
  {
    piece_worker worker([&consumed](std::string_view) { ++consumed; }, 8, 4, true);
    for (int i = 0; i < 100; ++i) worker.append("12345678");
  }  // no finish(): the destructor stops the thread, whatever it had left
  EXPECT_LE(consumed, 100);
}

TEST(BackgroundJob, RunsTheJobOnceAndThrowsWhatItThrewAtFinish) {
  for (bool use_thread : {false, true}) {
    SCOPED_TRACE(use_thread ? "thread" : "inline");
    int runs = 0;
    background_job job;
    job.start([&runs] { ++runs; }, use_thread);
    EXPECT_TRUE(job.started());
    job.finish();
    EXPECT_EQ(runs, 1);

    background_job failing;
    failing.start([] { throw std::runtime_error("no room"); }, use_thread);
    EXPECT_THROW(failing.finish(), std::runtime_error);
  }
}

TEST(BackgroundJob, InlineRunsOnlyAtFinish) {
  int runs = 0;
  background_job job;
  job.start([&runs] { ++runs; }, false);
  EXPECT_EQ(runs, 0);
  job.finish();
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace edge
