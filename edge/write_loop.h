// The loop under every write of an output file: a system call may write
// less than it was given, or be interrupted, and is called again for the
// rest; a call that writes nothing is a failure, never a reason to call it
// again for ever.
#pragma once

#include <cstddef>

namespace edge {

// What one call of the system's write gave.
struct write_piece {
  enum kind_t { written, interrupted, failed } kind = written;
  std::size_t size = 0;  // bytes written, when written
};

enum class write_loop_result {
  ok,
  failed,       // the system reported an error
  no_progress,  // a call wrote nothing: a device that takes no more
};

// Writes all `size` bytes of `data` through `write_some(data, size)`, which
// writes a part of what it is given and says what it did.
template <typename WriteSome>
write_loop_result write_fully(const char* data, std::size_t size, WriteSome&& write_some) {
  while (size > 0) {
    const write_piece piece = write_some(data, size);
    if (piece.kind == write_piece::interrupted) continue;
    if (piece.kind == write_piece::failed) return write_loop_result::failed;
    if (piece.size == 0) return write_loop_result::no_progress;
    const std::size_t done = piece.size < size ? piece.size : size;
    data += done;
    size -= done;
  }
  return write_loop_result::ok;
}

}  // namespace edge
