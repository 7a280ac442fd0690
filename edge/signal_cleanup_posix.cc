// The POSIX side of the signal cleanup: the handlers of the signals that end
// a program, and the terminal's mode.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ctime>

#include "edge/signal_cleanup_table.h"

namespace edge {

namespace signal_cleanup_detail {

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};
constexpr int signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

// Changed within a table_change; read by the handler, on any thread.
struct handler_record {
  std::atomic<int> installed{0};
  struct sigaction previous[signal_count] = {};
  std::atomic<bool> taken[signal_count] = {};
  sigset_t held_mask;  // of the thread of the table_change
  int terminal_fd = -1;
  termios terminal_mode = {};
};

handler_record handlers;

void restore_previous_actions() {
  for (int i = 0; i < signal_count; ++i) {
    if (handlers.taken[i].exchange(false))
      ::sigaction(cleanup_signals[i], &handlers.previous[i], nullptr);
  }
  handlers.installed.store(0);
}

// Runs with every signal blocked, so that no second one comes halfway, and
// so SIGTTOU too: the mode is put back without the program being stopped.
void on_signal(int signal_number) {
  remove_registered_files();
  // Whether the earlier action ends the program: the default one of these
  // signals does. A handler of the program's own may go on with it.
  bool ends = true;
  for (int i = 0; i < signal_count; ++i)
    if (cleanup_signals[i] == signal_number && handlers.taken[i].load())
      ends = handlers.previous[i].sa_handler == SIG_DFL &&
             (handlers.previous[i].sa_flags & SA_SIGINFO) == 0;
  if (cleanup.terminal_registered.exchange(0) != 0) {
    // In the background the terminal is the shell's, in the shell's mode.
    if (::tcgetpgrp(handlers.terminal_fd) == ::getpgrp())
      ::tcsetattr(handlers.terminal_fd, TCSANOW, &handlers.terminal_mode);
  }
  restore_previous_actions();
  if (!ends) reopen_after_signal();
  // Delivered once this handler returns, to the action there was before.
  ::raise(signal_number);
}

}  // namespace

void hold_signals() {
  sigset_t block;
  sigemptyset(&block);
  for (int signal_number : cleanup_signals) sigaddset(&block, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &block, &handlers.held_mask);
}

void release_signals() { ::pthread_sigmask(SIG_SETMASK, &handlers.held_mask, nullptr); }

void update_handlers(bool needed) {
  if (!needed) {
    if (handlers.installed.load()) restore_previous_actions();
    return;
  }
  if (handlers.installed.load()) return;
  for (int i = 0; i < signal_count; ++i) {
    handlers.taken[i].store(false);
    if (::sigaction(cleanup_signals[i], nullptr, &handlers.previous[i]) != 0) continue;
    // An ignored signal (nohup, a background job) stays ignored.
    if (handlers.previous[i].sa_handler == SIG_IGN) continue;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigfillset(&action.sa_mask);
    handlers.taken[i].store(::sigaction(cleanup_signals[i], &action, nullptr) == 0);
  }
  handlers.installed.store(1);
}

void remove_file(const char* path) { ::unlink(path); }

void pause_briefly() {
  const timespec moment = {0, 100 * 1000};  // 0.1 ms
  ::nanosleep(&moment, nullptr);
}

}  // namespace signal_cleanup_detail

using namespace signal_cleanup_detail;

void restore_terminal_on_signal(int fd, const void* saved_mode) {
  table_change change;
  cleanup.terminal_registered.store(0);
  if (fd >= 0 && saved_mode != nullptr) {
    handlers.terminal_fd = fd;
    std::memcpy(&handlers.terminal_mode, saved_mode, sizeof handlers.terminal_mode);
    cleanup.terminal_registered.store(1);
  }
  update_handlers(anything_registered());
}

}  // namespace edge
