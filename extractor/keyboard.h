// The keyboard of the listing: Esc stops it.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

namespace zentravo {

class keyboard {
 public:
  virtual ~keyboard() = default;
  // Asked once per record read: takes one waiting key, if any; true when it
  // is Esc.
  virtual bool escape_pressed() = 0;
};

// When standard input is no terminal no key is ever read.
class no_keyboard : public keyboard {
 public:
  bool escape_pressed() override { return false; }
};

// Bytes from a terminal, handed out one key at a time. A terminal sends the
// arrow and function keys as sequences that begin with the Esc byte (ESC [ A),
// and Alt with a key as ESC and the key; those are keys of their own, not
// Esc. Esc is the Esc byte alone, or followed by another Esc.
class key_queue {
 public:
  void add(const char* bytes, std::size_t count);
  bool empty() const { return bytes_.empty(); }
  // Takes the next key; true when it is Esc.
  bool take_escape();

 private:
  std::deque<unsigned char> bytes_;
};

// The keyboard of standard input (file descriptor `fd`): a terminal when it
// is one and the program runs in its foreground, otherwise no keyboard. The
// terminal is in a no-echo, no-wait mode for as long as the object lives.
std::unique_ptr<keyboard> open_terminal_keyboard(int fd);

}  // namespace zentravo
