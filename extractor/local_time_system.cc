// The system's time calls: tzset, localtime_r (localtime_s on Windows) and
// mktime.
#include <cerrno>
#include <ctime>
#include <limits>

#include "local_time.h"

namespace zentravo {

namespace {

void read_time_zone() {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

bool to_local_tm(const std::time_t& value, std::tm& broken) {
#ifdef _WIN32
  return localtime_s(&broken, &value) == 0;
#else
  return localtime_r(&value, &broken) != nullptr;
#endif
}

}  // namespace

system_time_zone::system_time_zone() {
  read_time_zone();
}

bool system_time_zone::to_local(int64_t t, local_fields& out) const {
  if (t < std::numeric_limits<std::time_t>::min() || t > std::numeric_limits<std::time_t>::max())
    return false;
  std::time_t value = static_cast<std::time_t>(t);
  std::tm broken{};
  if (!to_local_tm(value, broken)) return false;
  out.year = broken.tm_year + 1900;
  out.month = broken.tm_mon + 1;
  out.day = broken.tm_mday;
  out.hour = broken.tm_hour;
  out.minute = broken.tm_min;
  out.second = broken.tm_sec;
  return true;
}

bool system_time_zone::local_midnight(int year, int month, int day, int64_t& out) const {
  std::tm broken{};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_isdst = -1;
  errno = 0;
  std::time_t value = std::mktime(&broken);
  // -1 is also one second before 1970; only errno tells them apart.
  if (value == static_cast<std::time_t>(-1) && errno != 0) return false;
  out = static_cast<int64_t>(value);
  return true;
}

}  // namespace zentravo
