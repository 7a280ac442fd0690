#include "console.h"

#include <cstdio>
#include <ctime>

namespace zentravo {

void stdout_console::print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int64_t system_clock::now() const { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace zentravo
