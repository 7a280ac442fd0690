// "Now", behind an interface so that tests run at a fixed time.
#pragma once

#include <cstdint>

namespace morvek {

class clock_source {
 public:
  virtual ~clock_source() = default;
  // Calendar time: seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t now() const = 0;
};

}  // namespace morvek
