// The output file of the listing, never left half-written: it is written to
// a temporary file beside the target and renamed over it only when complete,
// so a failure leaves the earlier file as it was. Symbolic links are
// followed (the file they name is replaced, the link stays); a target that
// exists and is not a regular file (a device, a pipe) is written in place.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "connection_table.h"

namespace zentravo {

class output_file : public byte_sink {
 public:
  explicit output_file(std::size_t buffer_size = 256 * 1024);
  ~output_file() override;  // an uncommitted temporary file is removed
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Prepares the output at `path`. False when it cannot be created: a
  // directory, a file that may not be written, a directory that takes no new
  // file, or the very file that `input_fd` is open on (the output never
  // replaces the input).
  bool create(const std::string& path, int input_fd);

  // Buffered. After a failure nothing more is written; failed() tells.
  void write(const char* data, std::size_t size) override;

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
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;  // the file finally written
  std::string temp_;    // empty when writing in place
};

}  // namespace zentravo
