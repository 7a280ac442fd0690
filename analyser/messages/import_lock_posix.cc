// The POSIX side of the import lock: created exclusively.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "messages/import_lock.h"

namespace morvek {

lock_creation create_lock_file(const std::string& path, edge::removal_on_signal& guard,
                               std::string& reason) {
  int error = 0;
  guard.create_and_arm([&](std::string& registered) {
    // O_EXCL makes the test for an existing file and its creation one step, so two writers cannot
    // both succeed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = errno;
      reason = edge::system_reason();
      return false;
    }
    ::close(fd);
    // Set only after the open succeeded: a lock that belongs to another holder must not be
    // registered for removal.
    registered = path;
    return true;
  });
  if (error == 0) return lock_creation::created;
  return error == EEXIST ? lock_creation::exists : lock_creation::failed;
}

}  // namespace morvek
