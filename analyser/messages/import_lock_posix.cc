// The POSIX side of the import lock.
//
// A signal handler can reach no state but a global one, so the lock held is
// kept here, in a fixed buffer, for as long as it is held, and the handlers
// of SIGINT, SIGTERM and SIGHUP are installed only for that time. A handler
// removes the lock, puts back the action there was before and raises the
// signal again, so the run ends as that action says (by default, killed by
// the same signal). The signals are blocked while the lock and this record
// change, so a signal never finds one without the other.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "messages/import_lock.h"

namespace morvek {

namespace {

constexpr int lock_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int lock_signal_count = sizeof lock_signals / sizeof lock_signals[0];

struct held_lock {
  volatile sig_atomic_t held = 0;
  char path[PATH_MAX + 64] = {};
  struct sigaction previous[lock_signal_count] = {};
  bool installed[lock_signal_count] = {};
};

held_lock lock_record;

void on_signal(int signal_number) {
  if (lock_record.held) {
    ::unlink(lock_record.path);
    lock_record.held = 0;
  }
  for (int i = 0; i < lock_signal_count; ++i)
    if (lock_signals[i] == signal_number && lock_record.installed[i])
      ::sigaction(signal_number, &lock_record.previous[i], nullptr);
  // Delivered once this handler returns, with the action put back.
  ::raise(signal_number);
}

// Blocks the signals of the lock for the life of the object.
class signals_blocked {
 public:
  signals_blocked() {
    sigset_t block;
    sigemptyset(&block);
    for (int signal_number : lock_signals) sigaddset(&block, signal_number);
    ::sigprocmask(SIG_BLOCK, &block, &saved_);
  }
  ~signals_blocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  signals_blocked(const signals_blocked&) = delete;
  signals_blocked& operator=(const signals_blocked&) = delete;

 private:
  sigset_t saved_;
};

void install_handlers() {
  for (int i = 0; i < lock_signal_count; ++i) {
    lock_record.installed[i] = false;
    if (::sigaction(lock_signals[i], nullptr, &lock_record.previous[i]) != 0) continue;
    // An ignored signal (nohup, a background job) stays ignored.
    if (lock_record.previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigfillset(&action.sa_mask);
    lock_record.installed[i] = ::sigaction(lock_signals[i], &action, nullptr) == 0;
  }
}

void restore_handlers() {
  for (int i = 0; i < lock_signal_count; ++i) {
    if (lock_record.installed[i]) ::sigaction(lock_signals[i], &lock_record.previous[i], nullptr);
    lock_record.installed[i] = false;
  }
}

}  // namespace

lock_creation create_lock_file(const std::string& path) {
  signals_blocked blocked;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? lock_creation::exists : lock_creation::failed;
  ::close(fd);
  // A path too long for the record is still a lock; only a signal would
  // then leave it for the BBS to remove.
  if (path.size() < sizeof lock_record.path) {
    std::memcpy(lock_record.path, path.c_str(), path.size() + 1);
    lock_record.held = 1;
    install_handlers();
  }
  return lock_creation::created;
}

void remove_lock_file(const std::string& path) {
  signals_blocked blocked;
  ::unlink(path.c_str());
  if (lock_record.held && path == lock_record.path) {
    lock_record.held = 0;
    restore_handlers();
  }
}

}  // namespace morvek
