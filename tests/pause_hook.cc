// Linked into the fixtures' build of morvek only: holds the run at the
// moment a file is registered for removal on a signal, so that a fixture
// can send the signal while the file exists.
//
// MORVEK_TEST_PAUSE_AT names a piece of the registered file's name (such as
// "REPORT.TXT" for the report's temporary file, or "mail.lck" for the
// import lock); MORVEK_TEST_PAUSE_READY names a file that is made when the
// run is held there. The run then waits for a signal.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "edge/signal_cleanup.h"

namespace {

void hold_at(const char* path) {
  const char* wanted = std::getenv("MORVEK_TEST_PAUSE_AT");
  const char* ready = std::getenv("MORVEK_TEST_PAUSE_READY");
  const char* name = std::strrchr(path, '/');
  name = name != nullptr ? name + 1 : path;
  if (wanted == nullptr || ready == nullptr || std::strstr(name, wanted) == nullptr) return;
  int fd = ::open(ready, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    ssize_t ignored = ::write(fd, path, std::strlen(path));
    (void)ignored;
    ::close(fd);
  }
  for (;;) ::pause();
}

const bool installed = [] {
  if (std::getenv("MORVEK_TEST_PAUSE_AT") != nullptr) edge::set_registration_hook(hold_at);
  return true;
}();

}  // namespace
