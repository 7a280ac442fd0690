// The analyser's command line: /N, /C, /T, /F xx, /U call.
#pragma once

#include <string>
#include <vector>

#include "config_location.h"
#include "state.h"

namespace morvek {

enum class command_outcome {
  run,         // go on with the run
  build_date,  // /C: show the build date and end
  help,        // --help: show the help and end
  version,     // --version: show the version and end
};

// Takes the arguments (without the program name) left to right into
// `options`. Throws fatal_error with the usage text on an unknown option,
// on /F without a number, and on an argument that is not an option of two
// characters nor the value of /F or /U. Besides those, the Unix ways:
// --help and --version end the reading as /C does, and an argument of more
// than two characters that begins with '-' and has only the letters N, T
// and C after it (either case) stands for those options one by one ("-nt"
// is "-n -t").
command_outcome parse_command_line(const std::vector<std::string>& args, run_options& options);

// The usage text.
std::string usage_text();

// What --help prints: the usage text, the Unix ways, and where the
// configuration is looked for.
std::string help_text(const config_places& places);

// What --version prints: the name, the version and the build date.
std::string version_text();

// What /C prints: the date the program was built.
std::string build_date_text();

// "MORVEK.%02d" of a week number.
std::string log_name_of_week(int32_t week);

}  // namespace morvek
