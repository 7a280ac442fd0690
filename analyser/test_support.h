// Helpers shared by the analyser's tests: a scratch directory per test, whole
// files read and written, a file size limit and devices behind links (those
// of the edge), records as the tables hold them, a fixed clock, and a time
// zone set for a scope.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "edge/clock.h"
#include "edge/test_files.h"
#include "state.h"

namespace morvek {

using edge::device_link;
using edge::file_size_limit;
using edge::read_file;
using edge::scratch_directory;
using edge::write_file;

// A station's record as the tables hold it.
inline user_record station(const std::string& callsign, int port, int connections = 1) {
  user_record user;
  user.callsign = callsign;
  user.port = port;
  user.connections = connections;
  return user;
}

// `count` times `byte`: box lines spelled out byte by byte.
inline std::string run(int count, char byte) {
  return std::string(static_cast<std::size_t>(count), byte);
}

class fixed_clock final : public edge::clock_source {
 public:
  explicit fixed_clock(int64_t time) : time_(time) {}
  int64_t now() const override { return time_; }
  void set(int64_t time) { time_ = time; }

 private:
  int64_t time_;
};

// Sets TZ for the life of the object.
class time_zone {
 public:
  explicit time_zone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~time_zone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  time_zone(const time_zone&) = delete;
  time_zone& operator=(const time_zone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace morvek
