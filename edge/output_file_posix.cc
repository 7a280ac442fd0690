#include "edge/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace morvek {

namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t done = ::write(fd, text.data(), text.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// The file a path names once symbolic links are followed; the path itself
// when it names no existing file.
std::string resolved_target(const std::string& path) {
  struct stat link_info;
  if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;  // a dangling link: written through in place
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

write_status write_in_place(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT, 0666);
  if (fd < 0) return write_status::open_failed;
  bool ok = write_all(fd, text);
  if (::close(fd) != 0) ok = false;
  return ok ? write_status::ok : write_status::write_failed;
}

mode_t current_umask() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

bool file_exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

write_status replace_file(const std::string& path, std::string_view text) {
  std::string target = resolved_target(path);
  struct stat info;
  bool exists = ::stat(target.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return write_status::open_failed;
  if (exists && !S_ISREG(info.st_mode)) return write_in_place(target, text);
  // A file that may not be written is not replaced behind its back: it
  // counts as one that cannot be opened, as it would for writing in place.
  if (exists && ::access(target.c_str(), W_OK) != 0) return write_status::open_failed;

  std::string directory = directory_of(target);
  std::string temp = directory + "/." + base_name_of(target) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return write_status::open_failed;
  temp.assign(name.data());

  // The new file gets the mode of the one it replaces, or that of a file
  // created anew.
  mode_t mode = exists ? (info.st_mode & 07777) : (0666 & ~current_umask());
  bool ok = ::fchmod(fd, mode) == 0 || !exists;
  ok = write_all(fd, text) && ok;
  ok = ::fsync(fd) == 0 && ok;
  if (::close(fd) != 0) ok = false;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return write_status::write_failed;
  }
  return write_status::ok;
}

write_status append_file(const std::string& path, std::string_view text,
                         new_empty_file if_empty) {
  bool created = false;
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  }
  if (fd < 0) return write_status::open_failed;

  struct stat info;
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  off_t old_size = regular ? info.st_size : 0;

  // No fsync here: a run may append to thousands of per-user files, and a
  // full disk is reported by write() itself.
  bool ok = write_all(fd, text);
  if (!ok && regular) {
    // Cut back to what was there, so no half message is left behind.
    if (::ftruncate(fd, old_size) != 0) {
      // Nothing more can be done; the failure is reported all the same.
    }
  }
  if (::close(fd) != 0) ok = false;
  if (created && (!ok || (text.empty() && if_empty == new_empty_file::remove)))
    ::unlink(path.c_str());
  return ok ? write_status::ok : write_status::write_failed;
}

}  // namespace morvek
