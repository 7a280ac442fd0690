#include <windows.h>

#include "edge/file_lookup.h"

namespace zentravo {

namespace {

std::string joined(const std::string& directory, const std::string& name) {
  return directory.empty() || directory == "." ? name : directory + "\\" + name;
}

// The volume and file index of an existing file or directory.
bool identity_of(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE handle = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
  ::CloseHandle(handle);
  return ok;
}

}  // namespace

std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name) {
  if (::GetFileAttributesA(joined(directory, name).c_str()) != INVALID_FILE_ATTRIBUTES) return name;

  WIN32_FIND_DATAA entry;
  HANDLE listing = ::FindFirstFileA(joined(directory, "*").c_str(), &entry);
  if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> best;
  do {
    if (equal_ignoring_case(entry.cFileName, name) && (!best || entry.cFileName < *best))
      best = entry.cFileName;
  } while (::FindNextFileA(listing, &entry));
  ::FindClose(listing);
  return best;
}

bool same_directory(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION a_info, b_info;
  return identity_of(a, a_info) && identity_of(b, b_info) &&
         a_info.dwVolumeSerialNumber == b_info.dwVolumeSerialNumber &&
         a_info.nFileIndexHigh == b_info.nFileIndexHigh &&
         a_info.nFileIndexLow == b_info.nFileIndexLow;
}

}  // namespace zentravo
