#include "port_section.h"

namespace morvek {

int32_t bps_estimate(int64_t bytes, int64_t minutes) {
  if (bytes < 1) bytes = 1;
  if (minutes < 1) minutes = 1;
  // (bytes * 10) / (minutes * 10), times 10, at least 80, over 80: the same
  // as bytes / minutes / 8 with a floor of 1, computed without overflow.
  int64_t quotient = bytes / minutes;
  int64_t result = quotient < 8 ? 1 : quotient / 8;
  return result > 9999 ? 0 : static_cast<int32_t>(result);
}

}  // namespace morvek
