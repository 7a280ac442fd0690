// The Windows side of finding files.
#include <sys/stat.h>
#include <windows.h>

#include "edge/file_lookup.h"

namespace edge {

std::optional<file_info> stat_file(const std::string& path) {
  struct _stat64 info;
  if (_stat64(path.c_str(), &info) != 0) return std::nullopt;
  return file_info{(info.st_mode & _S_IFMT) == _S_IFREG, static_cast<int64_t>(info.st_mtime)};
}

// The volume and the file index: two names of one file (a link, or the same
// name in other letter case) give the same.
std::optional<file_identity> identity_of(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = ::GetFileInformationByHandle(file, &info) != 0;
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return file_identity{static_cast<uint64_t>(info.dwVolumeSerialNumber),
                       (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace edge
