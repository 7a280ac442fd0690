// The temporary file to remove, the same on every system; the handlers and
// the terminal's mode are in the files of each system.
#include <csignal>
#include <cstring>

#include "interrupt_cleanup.h"

namespace zentravo {

namespace {

struct pending_file {
  volatile std::sig_atomic_t set = 0;
  char path[4096 + 64] = {};
};

pending_file pending;

}  // namespace

void cleanup_remove_file(const char* path) {
  pending.set = 0;
  if (path == nullptr || std::strlen(path) >= sizeof pending.path) return;
  std::strcpy(pending.path, path);
  pending.set = 1;
}

const char* file_to_remove() { return pending.set ? pending.path : nullptr; }

}  // namespace zentravo
