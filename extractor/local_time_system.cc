// The system's time zone: local time as the edge gives it, and mktime for the
// start of a day.
#include <cerrno>
#include <ctime>

#include "edge/clock.h"
#include "local_time.h"

namespace zentravo {

system_time_zone::system_time_zone() { edge::read_time_zone(); }

bool system_time_zone::to_local(int64_t t, local_fields& out) const {
  std::tm broken{};
  if (!edge::local_time(t, broken)) return false;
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
