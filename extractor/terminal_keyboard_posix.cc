// The terminal side of the keyboard: no echo, no waiting, and the mode put
// back on every way out.
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "edge/terminal.h"
#include "interrupt_cleanup.h"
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

class terminal_keyboard : public keyboard {
 public:
  terminal_keyboard(int fd, const termios& saved) : fd_(fd), saved_(saved) {
    termios listing = saved;
    listing.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));  // ISIG stays: Ctrl-C works
    listing.c_cc[VMIN] = 0;
    listing.c_cc[VTIME] = 0;
    cleanup_restore_terminal(fd_, &saved_);
    // Keys typed ahead stay waiting, as in a keyboard buffer.
    ::tcsetattr(fd_, TCSANOW, &listing);
  }

  ~terminal_keyboard() override {
    ::tcsetattr(fd_, TCSANOW, &saved_);
    cleanup_restore_terminal(-1, nullptr);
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
      // Asked first, so that a read never waits even if the mode was
      // changed behind the program's back (a job stopped and continued).
      pollfd waiting{fd_, POLLIN, 0};
      if (::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN)) {
        char bytes[64];
        ssize_t got;
        do {
          got = ::read(fd_, bytes, sizeof bytes);
        } while (got < 0 && errno == EINTR);
        if (got > 0) keys_.add(bytes, static_cast<std::size_t>(got));
      }
    }
    return keys_.take_escape();
  }

 private:
  int fd_;
  termios saved_;
  key_queue keys_;
  bool asked_ = false;
  int64_t last_asked_ = 0;
};

}  // namespace

std::unique_ptr<keyboard> open_terminal_keyboard(int fd) {
  termios saved;
  // A job in the background may not touch the terminal (it would be
  // stopped), and a key pressed there is meant for the foreground.
  if (!edge::is_terminal(fd) || ::tcgetattr(fd, &saved) != 0 || ::tcgetpgrp(fd) != ::getpgrp())
    return std::make_unique<no_keyboard>();
  return std::make_unique<terminal_keyboard>(fd, saved);
}

}  // namespace zentravo
