// Output files on Windows: the same promises as on POSIX, with the Win32
// file calls. Text goes out in text mode, every LF as CR LF.
#include <windows.h>

#include <string>
#include <string_view>

#include "edge/output_file.h"

namespace morvek {

namespace {

std::string text_mode(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD done = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &done, nullptr) || done == 0) return false;
    bytes.remove_prefix(done);
  }
  return true;
}

// The file a path names once symbolic links are followed; the path itself
// when it names no existing file or cannot be resolved.
std::string resolved_target(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  char buffer[MAX_PATH * 4];
  DWORD length = ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  ::CloseHandle(file);
  if (length == 0 || length >= sizeof buffer) return path;
  return std::string(buffer, length);
}

// The directory part of a path, with its final separator; empty for a
// bare file name.
std::string directory_prefix(const std::string& path) {
  std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string base_name_of(const std::string& path) {
  std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A disk file, as opposed to a device (NUL, CON, COM1) or a pipe.
bool is_disk_file(HANDLE file) { return ::GetFileType(file) == FILE_TYPE_DISK; }

write_status write_in_place(const std::string& path, std::string_view bytes) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return write_status::open_failed;
  bool ok = write_all(file, bytes);
  if (!::CloseHandle(file)) ok = false;
  return ok ? write_status::ok : write_status::write_failed;
}

// A new file beside the target, with a name no other file has.
HANDLE create_temporary(const std::string& target, std::string& temp) {
  const std::string stem = directory_prefix(target) + "." + base_name_of(target) + ".";
  unsigned long seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245UL + 12345UL;
    char suffix[16];
    for (int i = 0; i < 6; ++i) suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (i * 5)) % 36];
    suffix[6] = '\0';
    temp = stem + suffix;
    HANDLE file = ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    if (::GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

bool file_exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

write_status replace_file(const std::string& path, std::string_view text) {
  const std::string bytes = text_mode(text);
  std::string target = resolved_target(path);
  DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return write_status::open_failed;

  // A device or a pipe is written as it is; only a disk file is replaced.
  HANDLE probe = ::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    bool disk = is_disk_file(probe);
    ::CloseHandle(probe);
    if (!disk) return write_in_place(target, bytes);
  }

  std::string temp;
  HANDLE file = create_temporary(target, temp);
  if (file == INVALID_HANDLE_VALUE) return write_status::open_failed;
  bool ok = write_all(file, bytes);
  ok = ::FlushFileBuffers(file) != 0 && ok;
  if (!::CloseHandle(file)) ok = false;
  if (ok && !::MoveFileExA(temp.c_str(), target.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) {
    ::DeleteFileA(temp.c_str());
    return write_status::write_failed;
  }
  return write_status::ok;
}

write_status append_file(const std::string& path, std::string_view text,
                         new_empty_file if_empty) {
  const std::string bytes = text_mode(text);
  bool created = false;
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    created = file != INVALID_HANDLE_VALUE;
  }
  if (file == INVALID_HANDLE_VALUE) return write_status::open_failed;

  bool disk = is_disk_file(file);
  LARGE_INTEGER old_size{};
  if (disk) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(file, zero, &old_size, FILE_END)) disk = false;
  }
  bool ok = write_all(file, bytes);
  if (!ok && disk) {
    // Cut back to what was there, so no half message is left behind.
    if (::SetFilePointerEx(file, old_size, nullptr, FILE_BEGIN)) ::SetEndOfFile(file);
  }
  if (!::CloseHandle(file)) ok = false;
  if (created && (!ok || (text.empty() && if_empty == new_empty_file::remove)))
    ::DeleteFileA(path.c_str());
  return ok ? write_status::ok : write_status::write_failed;
}

}  // namespace morvek
