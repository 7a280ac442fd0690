#include "edge/standard_error.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace edge {

#ifdef _WIN32
// A console, or a disk file by its volume and index; a pipe cannot be told
// from another, so two pipes are never the same place here.
bool same_place(int a, int b) {
  HANDLE first = reinterpret_cast<HANDLE>(::_get_osfhandle(a));
  HANDLE second = reinterpret_cast<HANDLE>(::_get_osfhandle(b));
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) return false;
  DWORD mode = 0;
  if (::GetConsoleMode(first, &mode) && ::GetConsoleMode(second, &mode)) return true;
  if (::GetFileType(first) != FILE_TYPE_DISK || ::GetFileType(second) != FILE_TYPE_DISK)
    return false;
  BY_HANDLE_FILE_INFORMATION one, other;
  return ::GetFileInformationByHandle(first, &one) &&
         ::GetFileInformationByHandle(second, &other) &&
         one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}
#else
// The same file, pipe or terminal: the same inode; a terminal also through
// another of its device files.
bool same_place(int a, int b) {
  struct stat one, other;
  if (::fstat(a, &one) != 0 || ::fstat(b, &other) != 0) return false;
  if (one.st_dev == other.st_dev && one.st_ino == other.st_ino) return true;
  return S_ISCHR(one.st_mode) && S_ISCHR(other.st_mode) && one.st_rdev == other.st_rdev;
}
#endif

namespace {

int descriptor_of(std::FILE* stream) {
#ifdef _WIN32
  return ::_fileno(stream);
#else
  return ::fileno(stream);
#endif
}

}  // namespace

error_console::error_console(const console& output, std::FILE* out, std::FILE* err)
    : output_(output),
      out_(out),
      err_(err),
      same_place_(same_place(descriptor_of(out), descriptor_of(err))) {}

void error_console::print(std::string_view text) {
  if (text.empty()) return;
  std::fflush(out_);
  const output_position* position = output_.position();
  // The place's last byte is standard output's when it has written since
  // our last text; within a line, that line is ended first.
  if (same_place_ && position != nullptr && !position->at_line_start() &&
      (!written_ || position->bytes() != output_bytes_then_))
    std::fputc('\n', err_);
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
  written_ = true;
  if (position != nullptr) output_bytes_then_ = position->bytes();
}

}  // namespace edge
