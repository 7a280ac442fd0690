// Whether a program talks to a terminal: the analyser draws its screen only
// there, and the extractor reads keys only from one.
#pragma once

namespace edge {

// Whether the file descriptor `fd` is a terminal (on Windows a console or
// another character device).
bool is_terminal(int fd);

// Whether standard output is a terminal.
bool stdout_is_terminal();

}  // namespace edge
