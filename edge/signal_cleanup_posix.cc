// The POSIX side of the signal cleanup: the handlers of the signals that end
// a program, and the terminal's mode.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "edge/signal_cleanup_table.h"

namespace edge {

namespace signal_cleanup_detail {

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

struct handler_record {
  volatile sig_atomic_t installed = 0;
  struct sigaction previous[signal_count] = {};
  bool taken[signal_count] = {};
  sigset_t held_mask;
  int terminal_fd = -1;
  termios terminal_mode = {};
};

handler_record handlers;

void restore_previous_actions() {
  for (int i = 0; i < signal_count; ++i) {
    if (handlers.taken[i]) ::sigaction(cleanup_signals[i], &handlers.previous[i], nullptr);
    handlers.taken[i] = false;
  }
  handlers.installed = 0;
}

// Runs with every signal blocked, so that no second one comes halfway, and
// so SIGTTOU too: the mode is put back without the program being stopped.
void on_signal(int signal_number) {
  for (file_slot& slot : cleanup.files) {
    if (!slot.used) continue;
    ::unlink(slot.path);
    slot.used = 0;
  }
  if (cleanup.terminal_registered) {
    cleanup.terminal_registered = 0;
    // In the background the terminal is the shell's, in the shell's mode.
    if (::tcgetpgrp(handlers.terminal_fd) == ::getpgrp())
      ::tcsetattr(handlers.terminal_fd, TCSANOW, &handlers.terminal_mode);
  }
  restore_previous_actions();
  // Delivered once this handler returns, to the action there was before.
  ::raise(signal_number);
}

}  // namespace

void hold_signals() {
  sigset_t block;
  sigemptyset(&block);
  for (int signal_number : cleanup_signals) sigaddset(&block, signal_number);
  ::sigprocmask(SIG_BLOCK, &block, &handlers.held_mask);
}

void release_signals() { ::sigprocmask(SIG_SETMASK, &handlers.held_mask, nullptr); }

void update_handlers(bool needed) {
  if (!needed) {
    if (handlers.installed) restore_previous_actions();
    return;
  }
  if (handlers.installed) return;
  for (int i = 0; i < signal_count; ++i) {
    handlers.taken[i] = false;
    if (::sigaction(cleanup_signals[i], nullptr, &handlers.previous[i]) != 0) continue;
    // An ignored signal (nohup, a background job) stays ignored.
    if (handlers.previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigfillset(&action.sa_mask);
    handlers.taken[i] = ::sigaction(cleanup_signals[i], &action, nullptr) == 0;
  }
  handlers.installed = 1;
}

void remove_file(const char* path) { ::unlink(path); }

}  // namespace signal_cleanup_detail

using namespace signal_cleanup_detail;

void restore_terminal_on_signal(int fd, const void* saved_mode) {
  hold_signals();
  cleanup.terminal_registered = 0;
  if (fd >= 0 && saved_mode != nullptr) {
    handlers.terminal_fd = fd;
    std::memcpy(&handlers.terminal_mode, saved_mode, sizeof handlers.terminal_mode);
    cleanup.terminal_registered = 1;
  }
  update_handlers(anything_registered());
  release_signals();
}

}  // namespace edge
