// The Windows side of the import lock. Ctrl-C, Ctrl-Break and a closed
// console window end the run through the console control handler, which
// runs on a thread of its own; it is registered only while the lock is held.
#include <windows.h>

#include <cstring>

#include "messages/import_lock.h"

namespace morvek {

namespace {

struct held_lock {
  volatile LONG held = 0;
  char path[MAX_PATH * 4] = {};
};

held_lock lock_record;

BOOL WINAPI on_console_event(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      if (::InterlockedExchange(&lock_record.held, 0) != 0) ::DeleteFileA(lock_record.path);
      break;
    default:
      break;
  }
  return FALSE;  // the next handler, in the end the default one that ends the program
}

}  // namespace

lock_creation create_lock_file(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? lock_creation::exists
                                                                       : lock_creation::failed;
  }
  ::CloseHandle(file);
  if (path.size() < sizeof lock_record.path) {
    std::memcpy(lock_record.path, path.c_str(), path.size() + 1);
    ::InterlockedExchange(&lock_record.held, 1);
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
  }
  return lock_creation::created;
}

void remove_lock_file(const std::string& path) {
  if (lock_record.held && path == lock_record.path) {
    ::InterlockedExchange(&lock_record.held, 0);
    ::SetConsoleCtrlHandler(on_console_event, FALSE);
  }
  ::DeleteFileA(path.c_str());
}

}  // namespace morvek
