// Output files that are never left half-written.
//
// A file that is replaced is written to a temporary file beside it, flushed
// to the disk and renamed over it only when complete, so a failure leaves the
// earlier file as it was. Symbolic links are followed (the file they name is
// replaced, the link stays); a target that exists and is not a regular file
// (a device such as /dev/full or /dev/null, a pipe) is written in place. An
// append lands whole or not at all: on failure the file is cut back to its
// length before the append. The text given is written exactly, with the
// platform's text-mode line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace edge {

// A file written in pieces, through a buffer, that takes the place of its
// target when committed.
class output_file {
 public:
  // Told of the temporary file while it exists (its path), and of its end
  // (nullptr): a signal handler that ends the program can remove it.
  using temporary_watch = void (*)(const char* path);

  explicit output_file(std::size_t buffer_size = 256 * 1024, temporary_watch watch = nullptr);
  ~output_file();  // an uncommitted temporary file is removed
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Prepares the output at `path`. False when it cannot be created: a
  // directory, a file that may not be written, a directory that takes no new
  // file, or the very file that the descriptor `input_fd` is open on (an
  // output never replaces the input; -1 for none).
  bool create(const std::string& path, int input_fd = -1);

  // Buffered. After a failure nothing more is written; failed() tells.
  void write(const char* data, std::size_t size);

  // Writes out the buffer; false when this or any earlier write failed.
  bool flush();
  bool failed() const { return failed_; }

  // Flushes, closes and puts the file in place; false on any failure, and
  // then the temporary file is gone and the target untouched.
  bool commit();

 private:
  void write_out(const char* data, std::size_t size);
  void abandon();

  std::vector<char> buffer_;
  std::size_t used_ = 0;
  std::intptr_t file_;  // the system's handle of the open file
  bool failed_ = false;
  temporary_watch watch_;
  std::string target_;  // the file finally written
  std::string temp_;    // empty when writing in place
};

enum class write_status {
  ok,
  open_failed,   // the file (or its temporary file) could not be created
  write_failed,  // writing, flushing or closing failed; nothing was kept
};

// Replaces the file at `path` with `text`.
write_status replace_file(const std::string& path, std::string_view text);

// What becomes of a file that an append created and left empty.
enum class new_empty_file { remove, keep };

// Appends `text` to the file at `path`, creating it when missing. A file
// created by a failed append is removed again; one created by an empty
// append is removed or kept as `if_empty` says.
write_status append_file(const std::string& path, std::string_view text,
                         new_empty_file if_empty = new_empty_file::remove);

// Whether a file of that name exists (of any type).
bool file_exists(const std::string& path);

}  // namespace edge
