#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "interrupt_cleanup.h"
#include "output_file.h"

namespace zentravo {

namespace {

// The file a path names once symbolic links are followed; the path itself
// when it names no existing file (a dangling link is written through).
std::string resolved_target(const std::string& path) {
  struct stat link_info;
  if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string target(real);
  std::free(real);
  return target;
}

std::string directory_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool output_file::create(const std::string& path, int input_fd) {
  if (path.empty()) return false;
  target_ = resolved_target(path);

  struct stat input_info, info;
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && input_fd >= 0 && ::fstat(input_fd, &input_info) == 0 &&
      input_info.st_dev == info.st_dev && input_info.st_ino == info.st_ino)
    return false;
  if (exists && S_ISDIR(info.st_mode)) return false;

  if (exists && !S_ISREG(info.st_mode)) {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    return fd_ >= 0;
  }
  // A file that may not be written is not replaced behind its back either.
  if (exists && ::access(target_.c_str(), W_OK) != 0) return false;

  std::string pattern = directory_of(target_) + "/." + base_name_of(target_) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) {
    // No temporary file can be made beside a target that does not exist yet
    // only when the directory takes no new file: the target cannot be
    // created either.
    return false;
  }
  temp_.assign(name.data());
  cleanup_remove_file(temp_.c_str());
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  // The new file gets the mode of the one it replaces, or that of a file
  // created anew.
  const mode_t mode = exists ? (info.st_mode & 07777) : new_file_mode();
  if (::fchmod(fd_, mode) != 0 && exists) failed_ = true;
  return true;
}

void output_file::write_out(const char* data, std::size_t size) {
  while (size > 0 && !failed_) {
    ssize_t done = ::write(fd_, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      failed_ = true;
      break;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

bool output_file::commit() {
  bool ok = flush();
  // A file system may report a full disk only when the file is closed.
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && !temp_.empty()) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      ok = false;
    } else {
      temp_.clear();
      cleanup_remove_file(nullptr);
    }
  }
  if (!ok) {
    failed_ = true;
    abandon();
  }
  return ok;
}

void output_file::abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
    cleanup_remove_file(nullptr);
  }
}

}  // namespace zentravo
