// The analyser's edge to the operating system: the clock, its own path, the
// files of a directory with their dates, and finding a file whose name the
// BBS or the sysop may have written in another letter case.
//
// What differs between POSIX and Windows is in platform_posix.cc and
// platform_windows.cc; platform.cc holds what is the same on both.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "edge/clock.h"

namespace morvek {

// The system's calendar time.
class system_clock final : public clock_source {
 public:
  int64_t now() const override;
};

// The running executable's full path, symbolic links resolved; `argv0` only
// when the system cannot say.
std::string own_executable_path(const std::string& argv0);

// The directory part of a path, up to and including its last '/' or '\'
// (or the colon of a drive prefix such as "C:"); empty when there is none.
std::string directory_part(const std::string& path);

// The separator that ends a directory name here: '/' on POSIX, '\' on
// Windows.
extern const char native_separator;

// Takes the time zone from the environment (TZ) for the conversions below.
void read_time_zone();

// The local date and time of a calendar time; false when the system cannot
// say.
bool local_time(int64_t calendar_time, std::tm& out);

// A local calendar date as one comparable number: year * 10000 + month * 100
// + day.
using calendar_date = int64_t;

// The local calendar date of a calendar time (TZ honoured).
calendar_date local_date(int64_t calendar_time);

// The names in a directory (without "." and ".."), in ascending byte order;
// empty when the directory cannot be read. An empty `directory` is the
// current one.
std::vector<std::string> list_directory(const std::string& directory);

struct file_info {
  bool regular = false;        // a regular file, symbolic links followed
  int64_t modified = 0;        // calendar time of the last modification
};
std::optional<file_info> stat_file(const std::string& path);

// The path of the file `name` in `directory` (empty, or ending in a
// separator): the exact name when it exists, else the first entry in name
// order that equals it ignoring ASCII case; nothing when neither exists.
std::optional<std::string> find_file(const std::string& directory, const std::string& name);

// What tells two names of one file apart from two files.
struct file_identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const file_identity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator!=(const file_identity& other) const { return !(*this == other); }
};
std::optional<file_identity> identity_of(const std::string& path);

// Whether standard output is a terminal.
bool stdout_is_terminal();

}  // namespace morvek
