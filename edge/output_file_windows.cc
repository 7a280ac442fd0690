// The Windows calls under output files: the Win32 file calls, with text
// written in text mode, every LF as CR LF.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "edge/output_file.h"
#include "edge/output_file_calls.h"
#include "edge/write_loop.h"

namespace edge::file_calls {

namespace {

HANDLE handle_of(handle file) { return reinterpret_cast<HANDLE>(file); }
handle held(HANDLE file) {
  return file == INVALID_HANDLE_VALUE ? no_file : reinterpret_cast<handle>(file);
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

// The volume's serial number and the 64-bit file index together name a file, so handles opened by
// different paths still match. A failed query gives false.
bool same_file(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION a_info, b_info;
  return ::GetFileInformationByHandle(a, &a_info) && ::GetFileInformationByHandle(b, &b_info) &&
         a_info.dwVolumeSerialNumber == b_info.dwVolumeSerialNumber &&
         a_info.nFileIndexHigh == b_info.nFileIndexHigh &&
         a_info.nFileIndexLow == b_info.nFileIndexLow;
}

bool write_bytes(HANDLE file, const char* data, std::size_t size) {
  write_loop_result result = write_fully(data, size, [file](const char* piece, std::size_t length) {
    // WriteFile takes its count as a 32-bit DWORD, so one call gets at most 0x40000000 bytes (1
    // GiB); `done` then tells the loop how far it came.
    DWORD chunk = length > 0x40000000 ? 0x40000000 : static_cast<DWORD>(length);
    DWORD done = 0;
    if (!::WriteFile(file, piece, chunk, &done, nullptr)) return write_piece{write_piece::failed};
    return write_piece{write_piece::written, done};
  });
  // No system call failed in this case, so none left an error behind; one is set for system_reason
  // to read afterwards.
  if (result == write_loop_result::no_progress) ::SetLastError(ERROR_WRITE_FAULT);
  return result == write_loop_result::ok;
}

}  // namespace

std::string directory_of(const std::string& path) {
  std::string directory = directory_prefix(path);
  return directory.empty() ? std::string(".") : directory;
}

std::string system_reason() {
  // Read before anything else, since a later system call may overwrite it. For the same reason a
  // caller must ask right after the call that failed.
  const DWORD error = ::GetLastError();
  char text[512];
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, text, sizeof text, nullptr);
  // The system's texts end in a full stop and a line end.
  while (length > 0 &&
         (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == '.'))
    --length;
  // "Access is denied." with its CR LF is 19 characters and is trimmed to 16. A code without a
  // text gives length 0, and its number is returned instead.
  if (length == 0) return "error " + std::to_string(error);
  return std::string(text, length);
}

std::string reason_of(int posix_error) { return std::strerror(posix_error); }

std::string directory_refusal(const std::string& directory) {
  DWORD attributes = ::GetFileAttributesA(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return system_reason();
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return reason_of(ENOTDIR);
  // The read-only mark of a folder does not keep files out of it.
  return {};
}

// The owners of links that the rule of POSIX looks at have no counterpart
// here: a symbolic link needs a privilege to be made on Windows, so no link
// is refused.
refused_link planted_link(const std::string&) { return {}; }

std::string resolved_target(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  // The system follows the link to its end, as the flag to open the link itself is not given.
  // Backup semantics let a directory be opened too.
  HANDLE file = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return path;
  char buffer[MAX_PATH * 4];
  DWORD length = ::GetFinalPathNameByHandleA(file, buffer, sizeof buffer, FILE_NAME_NORMALIZED);
  ::CloseHandle(file);
  // A buffer too small shows as a length at or above its size, not as 0, so both are tested. Every
  // failure in this method gives the path back as it came.
  if (length == 0 || length >= sizeof buffer) return path;
  return std::string(buffer, length);
}

target_kind kind_of(const std::string& target, int input_fd) {
  // Directories are told by their attributes first: the open below has no backup semantics and
  // fails on a directory, which would then be reported as missing.
  DWORD attributes = ::GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return target_kind::directory;
  HANDLE file = ::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return target_kind::missing;
  target_kind kind = target_kind::device;
  if (::GetFileType(file) == FILE_TYPE_DISK) {
    HANDLE input = input_fd >= 0 ? reinterpret_cast<HANDLE>(::_get_osfhandle(input_fd))
                                 : INVALID_HANDLE_VALUE;
    // Tested before the read-only mark, so an input file that is also read-only is reported as the
    // input.
    if (input != INVALID_HANDLE_VALUE && same_file(input, file))
      kind = target_kind::input;
    else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
      kind = target_kind::read_only;
    else
      kind = target_kind::regular;
  }
  ::CloseHandle(file);
  return kind;
}

// OPEN_EXISTING neither creates nor truncates: the earlier bytes stay until they are written over,
// and a shorter new text needs cut_back to drop the rest.
handle open_in_place(const std::string& target) {
  return held(::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Windows keeps no mode bits to carry over: `mode_kept` stays as it is. Nor
// is the owner given: a new file gets the rights of its folder, which is
// what the readers of the earlier one were given there.
handle create_temporary(const std::string& target, std::string& temp, bool& /*mode_kept*/) {
  // The temporary file lies in the target's own directory, so that rename_over need not cross
  // volumes: out\REPORT.TXT gives names such as out\.REPORT.TXT.7zmaaa.
  const std::string stem = directory_prefix(target) + "." + base_name_of(target) + ".";
  unsigned long seed = ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 1103515245UL + 12345UL;
    char suffix[7];
    // Each character takes the seed shifted by 5 more bits, modulo 36. A seed of 12345 gives the
    // indexes 33, 25, 12, 0, 0 and 0, which spell 7zmaaa.
    for (int i = 0; i < 6; ++i) suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[(seed >> (i * 5)) % 36];
    suffix[6] = '\0';
    temp = stem + suffix;
    // Deletable while open: Ctrl-C removes it before the program ends.
    HANDLE file = ::CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return held(file);
    // Only a taken name is worth another try; any other error ends the search. `temp` holds the
    // last name tried even then, so the returned handle, not `temp`, tells whether a file was
    // made.
    if (::GetLastError() != ERROR_FILE_EXISTS) return no_file;
  }
  return no_file;
}

handle open_for_append(const std::string& path, bool& created) {
  created = false;
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Opening comes first and creating second, so `created` is true only when this call made the
  // file. If another program makes it between the two, CREATE_NEW fails and no_file is returned.
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND) {
    file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    created = file != INVALID_HANDLE_VALUE;
  }
  if (file != INVALID_HANDLE_VALUE && ::GetFileType(file) == FILE_TYPE_DISK) {
    LARGE_INTEGER zero{};
    ::SetFilePointerEx(file, zero, nullptr, FILE_END);
  }
  return held(file);
}

// The length counts bytes as stored, each added CR included, so it can exceed the sum of the sizes
// given to write_all. A device or a failed query gives -1.
int64_t length_of(handle file) {
  LARGE_INTEGER size{};
  if (::GetFileType(handle_of(file)) != FILE_TYPE_DISK || !::GetFileSizeEx(handle_of(file), &size))
    return -1;
  return static_cast<int64_t>(size.QuadPart);
}

void cut_back(handle file, int64_t length) {
  LARGE_INTEGER at{};
  at.QuadPart = length;
  // SetEndOfFile cuts at the current position, so the move must succeed first, or the file would
  // be cut elsewhere. Writing then goes on from `length`.
  if (::SetFilePointerEx(handle_of(file), at, nullptr, FILE_BEGIN)) ::SetEndOfFile(handle_of(file));
}

bool write_all(handle file, const char* data, std::size_t size) {
  std::string text;
  text.reserve(size + size / 16);
  for (std::size_t i = 0; i < size; ++i) {
    // The caller's text must hold bare LFs: two lines of one letter, 4 bytes, go out as 6, while a
    // CR LF would go out as CR CR LF.
    if (data[i] == '\n') text.push_back('\r');
    text.push_back(data[i]);
  }
  return write_bytes(handle_of(file), text.data(), text.size());
}

bool sync(handle file) { return ::FlushFileBuffers(handle_of(file)) != 0; }

void start_writeback(handle, int64_t, int64_t) {}

bool close(handle file) { return ::CloseHandle(handle_of(file)) != 0; }

// Copying is not allowed for, so a move to another volume fails. Write-through holds the return
// back until the move is on the disk.
bool rename_over(const std::string& temp, const std::string& target) {
  return ::MoveFileExA(temp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void remove(const std::string& path) { ::DeleteFileA(path.c_str()); }

handle duplicate(handle file) {
  HANDLE copy = INVALID_HANDLE_VALUE;
  HANDLE process = ::GetCurrentProcess();
  // The copy must be closed on its own. It shares the file position with the original, so a write
  // through one moves the other.
  if (!::DuplicateHandle(process, handle_of(file), process, &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS))
    return no_file;
  return held(copy);
}

bool names_file(const std::string& path, handle file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle_of(file), &info) || info.nNumberOfLinks == 0)
    return false;
  HANDLE named = ::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                               FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  // Compared by identity and not by name, so another file put under the same path since then is
  // told apart.
  const bool same = same_file(named, handle_of(file));
  ::CloseHandle(named);
  return same;
}

}  // namespace edge::file_calls

namespace edge {

output_target output_target_of(const std::string& path) {
  output_target state;
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return state;
  state.exists = true;
  state.regular = (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
  state.mode = static_cast<uint32_t>(info.dwFileAttributes);
  // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 make 4294967301. The
  // high part is widened before the shift, or its bits would be lost.
  state.length = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) |
                                      info.nFileSizeLow);
  state.modified_ns = static_cast<int64_t>(
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  // The file's creation time stands for its identity: a replacement is a
  // new file.
  state.inode = (static_cast<uint64_t>(info.ftCreationTime.dwHighDateTime) << 32) |
                info.ftCreationTime.dwLowDateTime;
  return state;
}

}  // namespace edge
