// The Windows side of the analyser's platform edge.
#include <windows.h>

#include <vector>

#include "platform.h"

namespace morvek {

const char native_separator = '\\';

std::string own_executable_path(const std::string& argv0) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD got = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return argv0;
    if (got < buffer.size()) return std::string(buffer.data(), got);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace morvek
