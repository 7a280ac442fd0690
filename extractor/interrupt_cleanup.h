// What must be undone when a signal (Ctrl-C, a hang-up, a closed pipe) ends
// the run: the terminal mode put back and the temporary output file removed.
//
// A signal handler can reach no state but a global one, so this is the one
// place where the run keeps any: it is set and cleared by the terminal and
// the output file, and read only by the handler.
#pragma once

namespace zentravo {

// Installs the handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and SIGPIPE
// (those not ignored already). A handler undoes what is registered, then
// ends the program by the same signal with its default action.
void install_interrupt_cleanup();

// The temporary file to remove; nullptr when there is none.
void cleanup_remove_file(const char* path);

// The terminal to put back: `fd` and its saved mode (a `termios`); -1 for
// none.
void cleanup_restore_terminal(int fd, const void* saved_mode);

// For the handlers: the temporary file registered, nullptr when there is
// none. Safe in a signal handler.
const char* file_to_remove();

}  // namespace zentravo
