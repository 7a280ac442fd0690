#include "platform.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "ascii_case.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace morvek {

int64_t system_clock::now() const { return static_cast<int64_t>(std::time(nullptr)); }

std::string own_executable_path(const std::string& argv0) {
#ifdef _WIN32
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD got = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return argv0;
    if (got < buffer.size()) return std::string(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
#else
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return argv0;
  return self.string();
#endif
}

std::string directory_part(const std::string& path) {
  std::string::size_type cut = path.find_last_of("/\\");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

calendar_date local_date(int64_t calendar_time) {
  std::time_t t = static_cast<std::time_t>(calendar_time);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0) return 0;
#else
  if (localtime_r(&t, &local) == nullptr) return 0;
#endif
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

std::optional<file_info> stat_file(const std::string& path) {
#ifdef _WIN32
  struct _stat64 info;
  if (_stat64(path.c_str(), &info) != 0) return std::nullopt;
  return file_info{(info.st_mode & _S_IFMT) == _S_IFREG, static_cast<int64_t>(info.st_mtime)};
#else
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_info{S_ISREG(info.st_mode), static_cast<int64_t>(info.st_mtime)};
#endif
}

std::optional<std::string> find_file(const std::string& directory, const std::string& name) {
  std::string exact = directory + name;
  if (stat_file(exact)) return exact;
  for (const std::string& entry : list_directory(directory))
    if (equal_ignoring_case(entry, name)) return directory + entry;
  return std::nullopt;
}

std::optional<file_identity> identity_of(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return std::nullopt;  // names alone tell files apart there
#else
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return file_identity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
#endif
}

bool stdout_is_terminal() {
#ifdef _WIN32
  return _isatty(_fileno(stdout)) != 0;
#else
  return ::isatty(STDOUT_FILENO) != 0;
#endif
}

}  // namespace morvek
