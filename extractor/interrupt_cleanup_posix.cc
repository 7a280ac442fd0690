/*
 * Undoes what is registered when a signal arrives, then lets the signal end the process.
 * on_signal() takes the terminal from the state kept here, which cleanup_restore_terminal() fills,
 * and the temporary file from file_to_remove().
 */
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

#include "interrupt_cleanup.h"

namespace zentravo {

namespace {

struct pending_cleanup {
  volatile sig_atomic_t terminal_fd = -1;
  termios terminal_mode = {};
};

pending_cleanup cleanup;

void on_signal(int signal_number) {
  if (cleanup.terminal_fd >= 0) ::tcsetattr(cleanup.terminal_fd, TCSANOW, &cleanup.terminal_mode);
  if (const char* file = file_to_remove()) ::unlink(file);
  // The default action, so that the caller sees the signal as the cause.
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  // The signal is blocked while its own handler runs, so the one raised below waits and takes
  // effect when the handler returns.
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

}  // namespace

void install_interrupt_cleanup() {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    struct sigaction current;
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN) continue;  // nohup, background jobs
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigfillset(&action.sa_mask);  // no second handler halfway through the first
    ::sigaction(signal_number, &action, nullptr);
  }
}

void cleanup_restore_terminal(int fd, const void* saved_mode) {
  // Cleared before the copy and set after it, because on_signal() takes a descriptor of 0 or more
  // to mean that the mode is complete.
  cleanup.terminal_fd = -1;
  if (fd < 0 || saved_mode == nullptr) return;
  std::memcpy(&cleanup.terminal_mode, saved_mode, sizeof cleanup.terminal_mode);
  cleanup.terminal_fd = fd;
}

}  // namespace zentravo
