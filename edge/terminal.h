// Whether a program talks to a terminal: the analyser draws its screen only
// there, and the extractor reads keys only from one.
#pragma once

namespace edge {

// Whether the file descriptor `fd` is a terminal (on Windows a console or
// another character device).
bool is_terminal(int fd);

// Whether standard output is a terminal.
bool stdout_is_terminal();

// Whether standard output is a terminal that acts on ANSI escape sequences.
// On Windows the console does so only once its virtual terminal processing
// is switched on, which this does; a console that refuses it (the classic
// one of older Windows) would show the sequences as they are, so it gets
// the plain lines of a non-terminal.
bool stdout_takes_escape_sequences();

}  // namespace edge
