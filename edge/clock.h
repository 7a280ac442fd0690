// "Now" and the local time of a calendar time. The clock is behind an
// interface so that tests run at a fixed time.
#pragma once

#include <cstdint>
#include <ctime>

namespace edge {

class clock_source {
 public:
  virtual ~clock_source() = default;
  // Calendar time: seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t now() const = 0;
};

// The system's calendar time.
class system_clock final : public clock_source {
 public:
  int64_t now() const override;
};

// Takes the time zone from the environment (TZ) for the conversions below.
void read_time_zone();

// The local date and time of a calendar time (TZ honoured); false when the
// system cannot say, also for a time that its time_t cannot hold.
bool local_time(int64_t calendar_time, std::tm& out);

}  // namespace edge
