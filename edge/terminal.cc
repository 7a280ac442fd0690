#include "edge/terminal.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace edge {

// The two systems differ only in the names of these calls.
#ifdef _WIN32
bool is_terminal(int fd) { return _isatty(fd) != 0; }
bool stdout_is_terminal() { return is_terminal(_fileno(stdout)); }
#else
bool is_terminal(int fd) { return ::isatty(fd) != 0; }
bool stdout_is_terminal() { return is_terminal(STDOUT_FILENO); }
#endif

}  // namespace edge
