// STATIS.DAT as the platform opens it: for reading only, in binary, through
// a low-level file handle.
#pragma once

#include <cstddef>
#include <string>

namespace zentravo {

class input_file {
 public:
  input_file() = default;
  ~input_file();  // closes the file
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;

  // False when the file cannot be opened, and for a directory, which holds
  // no records to read; errno then tells why.
  bool open(const std::string& path);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads up to `size` bytes from the handle `fd` at its position: the number
// read, 0 at the end of the file, -1 on an error (errno tells which).
long long read_some(int fd, void* data, std::size_t size);

// The position of the handle `fd` in its file, or -1 when it has none to go
// back to (a pipe).
long long file_position(int fd);

// Moves the handle `fd` to `offset` bytes from the start of its file.
bool seek_to(int fd, long long offset);

}  // namespace zentravo
