#include "edge/clock.h"

#include <limits>

namespace edge {

int64_t system_clock::now() const { return static_cast<int64_t>(std::time(nullptr)); }

// The two systems differ only in the names of these calls.
void read_time_zone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

bool local_time(int64_t calendar_time, std::tm& out) {
  if (calendar_time < std::numeric_limits<std::time_t>::min() ||
      calendar_time > std::numeric_limits<std::time_t>::max())
    return false;
  const std::time_t t = static_cast<std::time_t>(calendar_time);
#ifdef _WIN32
  return localtime_s(&out, &t) == 0;
#else
  return localtime_r(&t, &out) != nullptr;
#endif
}

}  // namespace edge
