// printf-style formatting into strings: the extractor's texts are C formats.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#if defined(__MINGW32__)
// mingw-w64 formats with its own C99 printf (not the system's), and says so.
#define ZENTRAVO_PRINTF(fmt_index, first_arg) \
  __attribute__((format(__MINGW_PRINTF_FORMAT, fmt_index, first_arg)))
#elif defined(__GNUC__) || defined(__clang__)
#define ZENTRAVO_PRINTF(fmt_index, first_arg) \
  __attribute__((format(printf, fmt_index, first_arg)))
#else
#define ZENTRAVO_PRINTF(fmt_index, first_arg)
#endif

namespace zentravo {

// Appends the formatted text to `out`.
void appendf(std::string& out, const char* format, ...) ZENTRAVO_PRINTF(2, 3);

// The formatted text as a new string.
std::string strprintf(const char* format, ...) ZENTRAVO_PRINTF(1, 2);

}  // namespace zentravo
