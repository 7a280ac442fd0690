// The POSIX calls under output files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "edge/output_file.h"
#include "edge/output_file_calls.h"
#include "edge/write_loop.h"

namespace edge::file_calls {

namespace {

int fd_of(handle file) { return static_cast<int>(file); }

std::string base_name_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process's file mode creation mask, read once before main. It can be
// read only by setting it, and set back: done while another thread makes a
// file (outputs are made on threads beside the run), that file would be
// made with a mask of 0, or the mask left so.
mode_t read_creation_mask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}
const mode_t creation_mask = read_creation_mask();

mode_t new_file_mode() { return 0666 & ~creation_mask; }

// What a link says, read beside the link when it is relative.
bool read_link(const std::string& link, std::string& target) {
  std::vector<char> text(PATH_MAX + 1);
  ssize_t length = ::readlink(link.c_str(), text.data(), text.size());
  if (length < 0 || static_cast<std::size_t>(length) >= text.size()) return false;
  target.assign(text.data(), static_cast<std::size_t>(length));
  std::string::size_type slash = link.rfind('/');
  if (!target.empty() && target[0] != '/' && slash != std::string::npos)
    target = link.substr(0, slash + 1) + target;
  return !target.empty();
}

// Gives the new file the owner and group of the one it replaces, so that
// whoever read that one (a web server through its group) reads this one
// too. Root may give any; an ordinary user may keep the group when it is
// one of the user's, and otherwise writes a file of its own, as before: a
// refusal of the system (also of an id outside the user namespace of a
// container) is no failure.
void keep_owner(int fd, const struct stat& earlier) {
  if (::fchown(fd, earlier.st_uid, earlier.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid) != 0) {
    // The user's own group, then.
  }
}

// As many links as the system follows in one path.
constexpr int most_links = 40;

}  // namespace

std::string directory_of(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// The names of a path, in order.
std::deque<std::string> names_of(const std::string& path) {
  std::deque<std::string> names;
  std::string::size_type start = 0;
  while (start <= path.size()) {
    std::string::size_type slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) names.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

std::string joined(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Why the link `link`, found so by lstat, in `directory` is not followed;
// empty when it is.
std::string refusal_of(const std::string& link, const struct stat& info,
                       const std::string& directory) {
  const uid_t owner = info.st_uid;
  if (owner == 0 || owner == ::geteuid()) return {};
  struct stat folder;
  if (::stat(directory.c_str(), &folder) != 0) return {};
  // Someone other than the link's owner may write the folder: its group,
  // everybody, or its owner, who is not the link's.
  if (owner == folder.st_uid || (folder.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return {};
  return "will not follow " + link + ": a link of uid " + std::to_string(owner) + " in " +
         directory + ", a folder others may write, made neither by root nor by the folder's owner";
}

}  // namespace

refused_link planted_link(const std::string& path) {
  std::deque<std::string> names = names_of(path);
  // Where the walk stands: a folder reached without any link.
  std::string folder = !path.empty() && path[0] == '/' ? "/" : ".";
  refused_link none;
  none.any_link = false;
  for (int links = 0; !names.empty();) {
    const std::string name = names.front();
    names.pop_front();
    if (name == ".") continue;
    const std::string next = joined(folder, name);
    struct stat info;
    // Nothing there: the rest of the way does not exist yet, and no link
    // is on it.
    if (::lstat(next.c_str(), &info) != 0) return none;
    if (!S_ISLNK(info.st_mode)) {
      folder = next;
      continue;
    }
    none.any_link = true;
    if (std::string reason = refusal_of(next, info, folder); !reason.empty())
      return {next, reason};
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t length = ::readlink(next.c_str(), text.data(), text.size());
    // A loop, or a link the system cannot read: the open fails on it.
    if (++links > most_links || length <= 0 || static_cast<std::size_t>(length) >= text.size())
      return none;
    const std::string target(text.data(), static_cast<std::size_t>(length));
    if (target[0] == '/') folder = "/";
    std::deque<std::string> ahead = names_of(target);
    names.insert(names.begin(), ahead.begin(), ahead.end());
  }
  return none;
}

std::string resolved_target(const std::string& path) {
  struct stat link_info;
  if (::lstat(path.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    std::string target(real);
    std::free(real);
    return target;
  }
  // A link that names no file yet (the BBS deletes its import file after
  // every import): the file is made where the last link of the chain points.
  std::string current = path;
  for (int hops = 0; hops < most_links; ++hops) {
    if (::lstat(current.c_str(), &link_info) != 0 || !S_ISLNK(link_info.st_mode)) return current;
    std::string next;
    if (!read_link(current, next)) return path;
    current = next;
  }
  return path;  // a loop: the open fails on it as it should
}

std::string system_reason() { return reason_of(errno); }

std::string reason_of(int posix_error) { return std::strerror(posix_error); }

std::string directory_refusal(const std::string& directory) {
  struct stat info;
  if (::stat(directory.c_str(), &info) != 0) return system_reason();
  if (!S_ISDIR(info.st_mode)) return reason_of(ENOTDIR);
  if (::access(directory.c_str(), W_OK | X_OK) != 0) return system_reason();
  return {};
}

target_kind kind_of(const std::string& target, int input_fd) {
  struct stat info, input_info;
  if (::stat(target.c_str(), &info) != 0) return target_kind::missing;
  if (input_fd >= 0 && ::fstat(input_fd, &input_info) == 0 && input_info.st_dev == info.st_dev &&
      input_info.st_ino == info.st_ino)
    return target_kind::input;
  if (S_ISDIR(info.st_mode)) return target_kind::directory;
  if (!S_ISREG(info.st_mode)) return target_kind::device;
  if (::access(target.c_str(), W_OK) != 0) return target_kind::read_only;
  return target_kind::regular;
}

handle open_in_place(const std::string& target) {
  return ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
}

handle create_temporary(const std::string& target, std::string& temp, bool& mode_kept) {
  std::string pattern = directory_of(target) + "/." + base_name_of(target) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return no_file;
  temp.assign(name.data());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  struct stat info;
  if (::stat(target.c_str(), &info) == 0) {
    // The owner and group first, since giving them clears a set-id bit.
    keep_owner(fd, info);
    mode_kept = ::fchmod(fd, info.st_mode & 07777) == 0;
  } else {
    ::fchmod(fd, new_file_mode());
  }
  return fd;
}

handle open_for_append(const std::string& path, bool& created) {
  created = false;
  constexpr int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), flags);
  }
  return fd < 0 ? no_file : fd;
}

int64_t length_of(handle file) {
  struct stat info;
  if (::fstat(fd_of(file), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<int64_t>(info.st_size);
}

void cut_back(handle file, int64_t length) {
  if (::ftruncate(fd_of(file), static_cast<off_t>(length)) != 0) {
    // Nothing more can be done; the failure is reported all the same.
  }
}

bool write_all(handle file, const char* data, std::size_t size) {
  const int fd = fd_of(file);
  write_loop_result result = write_fully(data, size, [fd](const char* piece, std::size_t length) {
    ssize_t done = ::write(fd, piece, length);
    if (done < 0)
      return write_piece{errno == EINTR ? write_piece::interrupted : write_piece::failed};
    return write_piece{write_piece::written, static_cast<std::size_t>(done)};
  });
  if (result == write_loop_result::no_progress) errno = EIO;
  return result == write_loop_result::ok;
}

bool sync(handle file) { return ::fsync(fd_of(file)) == 0; }

void start_writeback(handle file, int64_t offset, int64_t length) {
#if defined(__linux__)
  ::sync_file_range(fd_of(file), offset, length, SYNC_FILE_RANGE_WRITE);
#else
  (void)file;
  (void)offset;
  (void)length;
#endif
}

bool close(handle file) { return ::close(fd_of(file)) == 0; }

bool rename_over(const std::string& temp, const std::string& target) {
  return ::rename(temp.c_str(), target.c_str()) == 0;
}

void remove(const std::string& path) { ::unlink(path.c_str()); }

handle duplicate(handle file) {
  const int copy = ::fcntl(fd_of(file), F_DUPFD_CLOEXEC, 0);
  return copy < 0 ? no_file : copy;
}

bool names_file(const std::string& path, handle file) {
  struct stat open_file, named;
  return ::fstat(fd_of(file), &open_file) == 0 && open_file.st_nlink > 0 &&
         ::stat(path.c_str(), &named) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

}  // namespace edge::file_calls

namespace edge {

output_target output_target_of(const std::string& path) {
  output_target state;
  struct stat info;
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    state.link = true;
    state.link_inode = static_cast<uint64_t>(info.st_ino);
  }
  if (::stat(path.c_str(), &info) != 0) return state;
  state.exists = true;
  state.regular = S_ISREG(info.st_mode);
  state.device = static_cast<uint64_t>(info.st_dev);
  state.inode = static_cast<uint64_t>(info.st_ino);
  state.mode = static_cast<uint32_t>(info.st_mode);
  state.owner = static_cast<uint32_t>(info.st_uid);
  state.group = static_cast<uint32_t>(info.st_gid);
  state.length = static_cast<int64_t>(info.st_size);
  state.modified_ns =
      static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return state;
}

}  // namespace edge
