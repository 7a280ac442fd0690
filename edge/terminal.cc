/*
 * Answers whether a descriptor is a terminal and whether standard output acts on escape sequences;
 * on Windows the second question may change the console's mode.
 */
#include "edge/terminal.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace edge {

// The two systems differ only in the names of these calls.
#ifdef _WIN32
bool is_terminal(int fd) { return _isatty(fd) != 0; }
bool stdout_is_terminal() { return is_terminal(_fileno(stdout)); }

bool stdout_takes_escape_sequences() {
  if (!stdout_is_terminal()) return false;
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // _isatty also accepts character devices that are no console, such as NUL; GetConsoleMode fails
  // on those.
  if (out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode)) return false;
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
#else
bool is_terminal(int fd) { return ::isatty(fd) != 0; }
bool stdout_is_terminal() { return is_terminal(STDOUT_FILENO); }

bool stdout_takes_escape_sequences() { return stdout_is_terminal(); }
#endif

}  // namespace edge
