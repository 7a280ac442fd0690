// The POSIX side of the platform edge.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform.h"

namespace morvek {

const char native_separator = '/';

std::string own_executable_path(const std::string& argv0) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return argv0;
  return self.string();
}

void read_time_zone() { tzset(); }

bool local_time(int64_t calendar_time, std::tm& out) {
  std::time_t t = static_cast<std::time_t>(calendar_time);
  return localtime_r(&t, &out) != nullptr;
}

std::optional<file_info> stat_file(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_info{S_ISREG(info.st_mode), static_cast<int64_t>(info.st_mtime)};
}

std::optional<file_identity> identity_of(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

bool stdout_is_terminal() { return ::isatty(STDOUT_FILENO) != 0; }

}  // namespace morvek
