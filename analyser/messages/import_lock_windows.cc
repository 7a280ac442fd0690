// The Windows side of the import lock: created exclusively.
#include <windows.h>

#include "messages/import_lock.h"

namespace morvek {

lock_creation create_lock_file(const std::string& path, edge::removal_on_signal& guard,
                               std::string& reason) {
  DWORD error = 0;
  guard.create_and_arm([&](std::string& registered) {
    // CREATE_NEW fails when the name exists, so test and creation are one step. The share mode 0
    // matters only until the handle is closed; from then on the file's mere existence is the lock.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = ::GetLastError();
      reason = edge::system_reason();
      return false;
    }
    ::CloseHandle(file);
    // Reached only for a file created here, so another holder's lock is not registered.
    registered = path;
    return true;
  });
  if (error == 0) return lock_creation::created;
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return lock_creation::exists;
  return lock_creation::failed;
}

}  // namespace morvek
