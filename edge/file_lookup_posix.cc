// The POSIX side of finding files.
#include <sys/stat.h>

#include "edge/file_lookup.h"

namespace edge {

std::optional<file_info> stat_file(const std::string& path) {
  struct stat info;
  // A link is followed, so a dangling one gives nothing, as does any other failure, such as a
  // directory that may not be searched.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_info{S_ISREG(info.st_mode), static_cast<int64_t>(info.st_mtime)};
}

std::optional<file_identity> identity_of(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // An inode number is unique only within its device.
  return file_identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace edge
