// The terminal side of the keyboard: no echo, no waiting, and the mode put
// back on every way out.
//
// A job sent to the background (Ctrl-Z, then bg) may neither change the
// terminal's mode nor read from it: it would be stopped ("Stopped (tty
// output)") and never end until brought back. So the process group is
// looked at before each: in the background no key is read and the mode is
// left as the shell has it; back in the foreground, the listing's mode is
// set again.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "edge/signal_cleanup.h"
#include "edge/terminal.h"
#include "keyboard.h"

namespace zentravo {

namespace {

// A coarse clock (a few milliseconds a tick) that costs next to nothing.
int64_t clock_tick() {
  timespec now;
#ifdef CLOCK_MONOTONIC_COARSE
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
#endif
    ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool in_foreground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Sets the mode while the program is in the foreground. SIGTTOU is held
// back meanwhile: a job moved to the background between the look and the
// call is not stopped for it.
void set_mode_in_foreground(int fd, const termios& mode) {
  sigset_t block, saved;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  ::sigprocmask(SIG_BLOCK, &block, &saved);
  if (in_foreground(fd)) ::tcsetattr(fd, TCSANOW, &mode);
  ::sigprocmask(SIG_SETMASK, &saved, nullptr);
}

class terminal_keyboard : public keyboard {
 public:
  terminal_keyboard(int fd, const termios& saved) : fd_(fd), saved_(saved), listing_(saved) {
    listing_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C works
    listing_.c_cc[VMIN] = 0;
    listing_.c_cc[VTIME] = 0;
    edge::restore_terminal_on_signal(fd_, &saved_);
    // Keys typed ahead stay waiting, as in a keyboard buffer.
    set_mode_in_foreground(fd_, listing_);
  }

  ~terminal_keyboard() override {
    set_mode_in_foreground(fd_, saved_);
    edge::restore_terminal_on_signal(-1, nullptr);
  }

  // Asking the terminal costs a system call, about a microsecond: once per
  // record that would be most of the time of a long listing. So keys already
  // read are handed out one per record, and the terminal is asked again when
  // none is left and the clock has moved on since the last time, which is
  // every record when records come slowly and every few milliseconds when
  // they come fast.
  bool escape_pressed() override {
    if (keys_.empty()) {
      const int64_t tick = clock_tick();
      if (asked_ && tick == last_asked_) return false;
      asked_ = true;
      last_asked_ = tick;
      if (!in_foreground(fd_)) {
        in_background_ = true;
        return false;
      }
      if (in_background_) {
        // Brought back with fg: the shell gave the terminal its own mode.
        in_background_ = false;
        set_mode_in_foreground(fd_, listing_);
      }
      // Asked first, so that a read never waits even if the mode was
      // changed behind the program's back (a job stopped and continued).
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN)) read_keys();
    }
    return keys_.take_escape();
  }

 private:
  // SIGTTIN is held back: sent to the background since the look, the read
  // fails instead of stopping the program.
  void read_keys() {
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTTIN);
    ::sigprocmask(SIG_BLOCK, &block, &saved);
    char bytes[64];
    ssize_t got;
    do {
      got = ::read(fd_, bytes, sizeof bytes);
    } while (got < 0 && errno == EINTR);
    ::sigprocmask(SIG_SETMASK, &saved, nullptr);
    if (got > 0) keys_.add(bytes, static_cast<std::size_t>(got));
  }

  int fd_;
  termios saved_;
  termios listing_;
  bool in_background_ = false;
  key_queue keys_;
  bool asked_ = false;
  int64_t last_asked_ = 0;
};

}  // namespace

std::unique_ptr<keyboard> open_terminal_keyboard(int fd) {
  termios saved;
  // A job in the background may not touch the terminal (it would be
  // stopped), and a key pressed there is meant for the foreground.
  if (!edge::is_terminal(fd) || ::tcgetattr(fd, &saved) != 0 || !in_foreground(fd))
    return std::make_unique<no_keyboard>();
  return std::make_unique<terminal_keyboard>(fd, saved);
}

}  // namespace zentravo
