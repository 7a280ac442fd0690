// The console side of the keyboard: keys are taken without echo and without
// waiting through the C library's console calls, which leave the console's
// mode as it is.
#include <conio.h>
#include <windows.h>

#include "edge/terminal.h"
#include "keyboard.h"

namespace zentravo {

namespace {

constexpr int escape = 27;

class console_keyboard : public keyboard {
 public:
  bool escape_pressed() override {
    if (!::_kbhit()) return false;
    int key = ::_getch();
    // Arrow and function keys come as a lead byte and a code: not Esc.
    if (key == 0 || key == 0xE0) {
      ::_getch();
      return false;
    }
    return key == escape;
  }
};

}  // namespace

std::unique_ptr<keyboard> open_terminal_keyboard(int fd) {
  // Only a real console: a redirected input, or a terminal emulator that
  // talks through a pipe, has no keys to poll.
  DWORD mode;
  if (!edge::is_terminal(fd) || !::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode))
    return std::make_unique<no_keyboard>();
  return std::make_unique<console_keyboard>();
}

}  // namespace zentravo
