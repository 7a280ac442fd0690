/*
 * Cuts the directory off a path and packs a local calendar date into one number.
 */
#include "platform.h"

#include <ctime>

#include "edge/clock.h"

namespace morvek {

std::string directory_part(const std::string& path) {
  std::string::size_type cut = path.find_last_of("/\\");
  if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

calendar_date local_date(int64_t calendar_time) {
  std::tm local{};
  if (!edge::local_time(calendar_time, local)) return 0;
  // tm_year counts from 1900 and tm_mon from 0, so 126, 11 and 21 give 20261221.
  return (static_cast<int64_t>(local.tm_year) + 1900) * 10000 + (local.tm_mon + 1) * 100 +
         local.tm_mday;
}

}  // namespace morvek
