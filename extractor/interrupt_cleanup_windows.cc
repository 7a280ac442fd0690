// Ctrl-C, Ctrl-Break and a closed console window end the run through the
// console control handler, which runs on a thread of its own.
#include <windows.h>

#include <cstring>

#include "interrupt_cleanup.h"

namespace zentravo {

namespace {

struct pending_cleanup {
  volatile LONG has_mode = 0;
  DWORD console_mode = 0;
};

pending_cleanup cleanup;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (cleanup.has_mode) ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), cleanup.console_mode);
      if (const char* file = file_to_remove()) ::DeleteFileA(file);
      break;
    default:
      break;
  }
  return FALSE;  // the default handler then ends the program
}

}  // namespace

void install_interrupt_cleanup() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

// On Windows the saved mode is the console input mode, a DWORD.
void cleanup_restore_terminal(int fd, const void* saved_mode) {
  cleanup.has_mode = 0;
  if (fd < 0 || saved_mode == nullptr) return;
  std::memcpy(&cleanup.console_mode, saved_mode, sizeof cleanup.console_mode);
  cleanup.has_mode = 1;
}

}  // namespace zentravo
