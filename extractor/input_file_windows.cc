/*
 * The input operations over the Microsoft C runtime's descriptors, with 64-bit offsets.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>

#include <cerrno>
#include <climits>

#include "input_file.h"

namespace zentravo {

input_file::~input_file() {
  if (fd_ >= 0) ::_close(fd_);
}

bool input_file::open(const std::string& path) {
  // Without _O_BINARY the runtime would turn CR LF into LF and take a byte 0x1A as the end of the
  // file, which would break binary records.
  fd_ = ::_open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd_ < 0) return false;
  struct _stat64 info;
  if (::_fstat64(fd_, &info) != 0) return false;
  if (!(info.st_mode & _S_IFDIR)) return true;
  errno = EISDIR;
  return false;
}

long long read_some(int fd, void* data, std::size_t size) {
  // _read rejects a count above INT_MAX, so a larger request is cut to that and ends as a short
  // read.
  const unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return static_cast<long long>(::_read(fd, data, count));
}

long long file_position(int fd) {
  // A pipe has no position of its own to go back to, whatever _telli64 says.
  if (::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != FILE_TYPE_DISK) return -1;
  return static_cast<long long>(::_telli64(fd));
}

bool seek_to(int fd, long long offset) { return ::_lseeki64(fd, offset, SEEK_SET) == offset; }

}  // namespace zentravo
