// The analyser's command line: /N, /C, /T, /F xx, /U call.
#pragma once

#include <string>
#include <vector>

#include "state.h"

namespace morvek {

enum class command_outcome {
  run,         // go on with the run
  build_date,  // /C: show the build date and end
};

// Takes the arguments (without the program name) left to right into
// `options`. Throws fatal_error with the usage text on an unknown option,
// on /F without a number, and on an argument that is not an option of two
// characters nor the value of /F or /U.
command_outcome parse_command_line(const std::vector<std::string>& args, run_options& options);

// The usage text.
std::string usage_text();

// What /C prints: the date the program was built.
std::string build_date_text();

// "MORVEK.%02d" of a week number.
std::string log_name_of_week(int32_t week);

}  // namespace morvek
