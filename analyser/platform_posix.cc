// The POSIX side of the analyser's platform edge.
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

}  // namespace morvek
