// Standard output, behind an interface so that the run can be tested
// without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zentravo {

class console {
 public:
  virtual ~console() = default;
  // Shown at once: the messages tell the sysop where the run is.
  virtual void print(std::string_view text) = 0;
};

class stdout_console : public console {
 public:
  void print(std::string_view text) override;
};

// "Now", so that tests run at a fixed time.
class clock_source {
 public:
  virtual ~clock_source() = default;
  // Calendar time: seconds since 1970-01-01 00:00:00 UTC.
  virtual int64_t now() const = 0;
};

class system_clock : public clock_source {
 public:
  int64_t now() const override;
};

}  // namespace zentravo
