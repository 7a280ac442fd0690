#include <dirent.h>
#include <sys/stat.h>

#include "edge/file_lookup.h"

namespace zentravo {

namespace {

std::string joined(const std::string& directory, const std::string& name) {
  return directory.empty() || directory == "." ? name : directory + "/" + name;
}

}  // namespace

std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name) {
  struct stat info;
  if (::lstat(joined(directory, name).c_str(), &info) == 0) return name;

  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(listing)) {
    if (equal_ignoring_case(entry->d_name, name) && (!best || entry->d_name < *best))
      best = entry->d_name;
  }
  ::closedir(listing);
  return best;
}

bool same_directory(const std::string& a, const std::string& b) {
  struct stat a_info, b_info;
  return ::stat(a.c_str(), &a_info) == 0 && ::stat(b.c_str(), &b_info) == 0 &&
         a_info.st_dev == b_info.st_dev && a_info.st_ino == b_info.st_ino;
}

}  // namespace zentravo
