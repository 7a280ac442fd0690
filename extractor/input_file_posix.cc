/*
 * Opens the input through POSIX descriptors and reads, tells and seeks on the bare descriptor,
 * with errno left to tell of a failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "input_file.h"

namespace zentravo {

input_file::~input_file() {
  if (fd_ >= 0) ::close(fd_);
}

bool input_file::open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info;
  if (::fstat(fd_, &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) return true;
  errno = EISDIR;
  // The descriptor stays in fd_, so the destructor still closes it.
  return false;
}

long long read_some(int fd, void* data, std::size_t size) {
  return static_cast<long long>(::read(fd, data, size));
}

// Moving by 0 leaves the position unchanged.
long long file_position(int fd) { return static_cast<long long>(::lseek(fd, 0, SEEK_CUR)); }

bool seek_to(int fd, long long offset) {
  return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

}  // namespace zentravo
