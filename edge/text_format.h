// printf-style formatting into strings: the texts of both programs are C
// formats, checked by the compiler against their arguments.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__MINGW32__)
// mingw-w64 formats with its own C99 printf (not the system's), and says so.
#define EDGE_PRINTF(fmt_index, first_arg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, fmt_index, first_arg)))
#elif defined(__GNUC__) || defined(__clang__)
#define EDGE_PRINTF(fmt_index, first_arg) \
  __attribute__((format(printf, fmt_index, first_arg)))
#else
#define EDGE_PRINTF(fmt_index, first_arg)
#endif

namespace edge {

// Appends the formatted text to `out`.
void appendf(std::string& out, const char* format, ...) EDGE_PRINTF(2, 3);
void vappendf(std::string& out, const char* format, va_list args) EDGE_PRINTF(2, 0);

// The formatted text as a new string.
std::string strprintf(const char* format, ...) EDGE_PRINTF(1, 2);

}  // namespace edge
