// The analyser's own edge to the operating system: its own path, the parts of
// a path, and the local date of a calendar time. What both programs need of
// the system (files found ignoring case, file dates and identities, the clock,
// the terminal test) is in edge/.
//
// What differs between POSIX and Windows is in platform_posix.cc and
// platform_windows.cc; platform.cc holds what is the same on both.
#pragma once

#include <cstdint>
#include <string>

namespace morvek {

// The running executable's full path, symbolic links resolved; `argv0` only
// when the system cannot say.
std::string own_executable_path(const std::string& argv0);

// The directory part of a path, up to and including its last '/' or '\'
// (or the colon of a drive prefix such as "C:"); empty when there is none.
std::string directory_part(const std::string& path);

// The separator that ends a directory name here: '/' on POSIX, '\' on
// Windows.
extern const char native_separator;

// A local calendar date as one comparable number: year * 10000 + month * 100
// + day.
using calendar_date = int64_t;

// The local calendar date of a calendar time (TZ honoured).
calendar_date local_date(int64_t calendar_time);

}  // namespace morvek
