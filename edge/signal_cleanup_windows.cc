// The Windows side of the signal cleanup. Ctrl-C, Ctrl-Break and a closed
// console window end the program through the console's control handler,
// which runs on a thread of its own; it is registered while anything is to
// be undone.
#include <windows.h>

#include <cstring>

#include "edge/signal_cleanup_table.h"

namespace edge {

namespace signal_cleanup_detail {

namespace {

struct handler_record {
  volatile LONG installed = 0;
  DWORD console_mode = 0;
};

handler_record handlers;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (cleanup.terminal_registered.exchange(0) != 0)
        ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), handlers.console_mode);
      // The files are opened so that they can be deleted while open.
      remove_registered_files();
      break;
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the default one that ends the program
}

}  // namespace

// The handler runs on its own thread: what it sees of a change under way is
// a slot not yet or no longer in use, or one it waits for.
void hold_signals() {}
void release_signals() {}

void update_handlers(bool needed) {
  if (needed == (handlers.installed != 0)) return;
  if (::SetConsoleCtrlHandler(on_console_event, needed ? TRUE : FALSE))
    handlers.installed = needed ? 1 : 0;
}

void remove_file(const char* path) { ::DeleteFileA(path); }

void pause_briefly() { ::Sleep(0); }

}  // namespace signal_cleanup_detail

using namespace signal_cleanup_detail;

// On Windows the saved mode is the console input mode, a DWORD.
void restore_terminal_on_signal(int fd, const void* saved_mode) {
  table_change change;
  cleanup.terminal_registered.store(0);
  if (fd >= 0 && saved_mode != nullptr) {
    std::memcpy(&handlers.console_mode, saved_mode, sizeof handlers.console_mode);
    cleanup.terminal_registered.store(1);
  }
  update_handlers(anything_registered());
}

}  // namespace edge
