// The output file on Windows: the C library's low-level handles in text
// mode, so every LF is stored as CR LF; the file is put in place with
// MoveFileEx, which replaces an existing target.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <climits>

#include "interrupt_cleanup.h"
#include "output_file.h"

namespace zentravo {

namespace {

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

bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION a_info, b_info;
  return ::GetFileInformationByHandle(a, &a_info) && ::GetFileInformationByHandle(b, &b_info) &&
         a_info.dwVolumeSerialNumber == b_info.dwVolumeSerialNumber &&
         a_info.nFileIndexHigh == b_info.nFileIndexHigh &&
         a_info.nFileIndexLow == b_info.nFileIndexLow;
}

// What an existing target is.
enum class target_kind { missing, directory, disk_file, device, input };

target_kind kind_of(const std::string& target, int input_fd) {
  DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return target_kind::directory;
  HANDLE file = ::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return target_kind::missing;
  target_kind kind = ::GetFileType(file) == FILE_TYPE_DISK ? target_kind::disk_file : target_kind::device;
  if (kind == target_kind::disk_file && input_fd >= 0) {
    HANDLE input = reinterpret_cast<HANDLE>(::_get_osfhandle(input_fd));
    if (input != INVALID_HANDLE_VALUE && same_file(input, file)) kind = target_kind::input;
  }
  ::CloseHandle(file);
  return kind;
}

// A new file beside the target, with a name no other file has.
int create_temporary(const std::string& target, std::string& temp) {
  const std::string stem = directory_prefix(target) + "." + base_name_of(target) + ".";
  unsigned long seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245UL + 12345UL;
    char suffix[7];
    for (int i = 0; i < 6; ++i) suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (i * 5)) % 36];
    suffix[6] = '\0';
    temp = stem + suffix;
    int fd = ::_open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT | _O_NOINHERIT,
                     _S_IREAD | _S_IWRITE);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  return -1;
}

}  // namespace

bool output_file::create(const std::string& path, int input_fd) {
  if (path.empty()) return false;
  target_ = resolved_target(path);

  const target_kind kind = kind_of(target_, input_fd);
  if (kind == target_kind::input || kind == target_kind::directory) return false;
  if (kind == target_kind::device) {
    fd_ = ::_open(target_.c_str(), _O_WRONLY | _O_TEXT | _O_NOINHERIT);
    return fd_ >= 0;
  }
  // A file that may not be written is not replaced behind its back either.
  if (kind == target_kind::disk_file && ::_access(target_.c_str(), 2) != 0) return false;

  fd_ = create_temporary(target_, temp_);
  if (fd_ < 0) {
    temp_.clear();
    return false;
  }
  cleanup_remove_file(temp_.c_str());
  return true;
}

void output_file::write_out(const char* data, std::size_t size) {
  while (size > 0 && !failed_) {
    const unsigned chunk = size > INT_MAX / 2 ? INT_MAX / 2 : static_cast<unsigned>(size);
    int done = ::_write(fd_, data, chunk);
    if (done <= 0) {
      failed_ = true;
      break;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

bool output_file::commit() {
  bool ok = flush();
  if (!temp_.empty() && ::_commit(fd_) != 0) ok = false;
  if (::_close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && !temp_.empty()) {
    if (!::MoveFileExA(temp_.c_str(), target_.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      ok = false;
    } else {
      temp_.clear();
      cleanup_remove_file(nullptr);
    }
  }
  if (!ok) {
    failed_ = true;
    abandon();
  }
  return ok;
}

void output_file::abandon() {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::DeleteFileA(temp_.c_str());
    temp_.clear();
    cleanup_remove_file(nullptr);
  }
}

}  // namespace zentravo
