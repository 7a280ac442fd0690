#include "platform.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "edge/ascii_case.h"

namespace morvek {

int64_t system_clock::now() const { return static_cast<int64_t>(std::time(nullptr)); }

std::string directory_part(const std::string& path) {
  std::string::size_type cut = path.find_last_of("/\\");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

calendar_date local_date(int64_t calendar_time) {
  std::tm local{};
  if (!local_time(calendar_time, local)) return 0;
  return (static_cast<int64_t>(local.tm_year) + 1900) * 10000 + (local.tm_mon + 1) * 100 +
         local.tm_mday;
}

std::vector<std::string> list_directory(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator walk(directory.empty() ? "." : directory, error);
  for (; !error && walk != std::filesystem::directory_iterator(); walk.increment(error))
    names.push_back(walk->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> find_file(const std::string& directory, const std::string& name) {
  std::string exact = directory + name;
  if (stat_file(exact)) return exact;
  for (const std::string& entry : list_directory(directory))
    if (equal_ignoring_case(entry, name)) return directory + entry;
  return std::nullopt;
}

}  // namespace morvek
