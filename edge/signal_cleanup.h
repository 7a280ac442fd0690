// What a signal that ends the program (Ctrl-C, kill, a hang-up, a closed
// pipe) must undo first: the files registered here are removed (the
// temporary file of a replacement, the BBS's lock beside its import file)
// and a terminal registered here gets its mode back. Then the signal does
// what it did before: by default it ends the program, so the caller sees the
// signal as the cause.
//
// A signal handler can reach no state but a global one, so this is the one
// place where a run keeps any: a small table, changed only with the signals
// held back, read only by the handler, which makes async-signal-safe calls
// only. The handlers of SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE are
// there while anything is registered, and not for signals that were ignored
// (nohup, a background job); the actions there were before come back when
// the last registration goes. On Windows the console's control handler does
// the same for Ctrl-C, Ctrl-Break and a closed console window.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace edge {

// A file removed when a signal ends the program, for as long as the object
// says so.
class removal_on_signal {
 public:
  removal_on_signal() = default;
  explicit removal_on_signal(const std::string& path) { arm(path); }
  ~removal_on_signal() { disarm(); }
  removal_on_signal(const removal_on_signal&) = delete;
  removal_on_signal& operator=(const removal_on_signal&) = delete;

  // Registers `path` (in place of what this object registered before). A
  // path that does not fit the table is not registered: a signal then
  // leaves it behind, as before there was any handler.
  void arm(const std::string& path);

  // Makes a file with `create`, which sets its path, and registers it when
  // `create` gives true, with the signals held back from the one to the
  // other, so that no signal can come between them and leave the file
  // behind. What `create` gave.
  bool create_and_arm(const std::function<bool(std::string& path)>& create);

  void disarm();

  // Removes the file at `path`, the one registered (or one too long to be),
  // and forgets it, with the signals held back from the one to the other: a
  // file made anew under that name meanwhile (by the BBS, say) is never
  // taken for it.
  void remove_now(const std::string& path);

 private:
  int slot_ = 0;  // the slot of the table and 1; 0: nothing registered
};

// The terminal whose mode a signal puts back: `fd` and its saved mode (a
// termios; on Windows the console input mode, a DWORD). A fd of -1 or no
// mode forgets it. The mode is put back only while the program is in the
// terminal's foreground: in the background it is the shell's terminal.
void restore_terminal_on_signal(int fd, const void* saved_mode);

// For tests: the paths registered now, in the order of their registration.
std::vector<std::string> files_removed_on_signal();

// For tests: called after each file is registered, with its path, so that a
// test build of a program can hold the run there and send it a signal.
using registration_hook = void (*)(const char* path);
void set_registration_hook(registration_hook hook);

}  // namespace edge
