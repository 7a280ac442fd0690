// MORVEK.CFG, the configuration beside the program: its first nine lines.
#pragma once

#include <string>
#include <string_view>

#include "errors.h"
#include "state.h"

namespace morvek {

// The configuration file beside the program at `program_path`: MORVEK.CFG in
// the same directory, found whatever the letter case of its name.
std::string config_path_for(const std::string& program_path);

// Reads the nine settings lines of the configuration beside the program
// into `config` (config_path included). Throws fatal_error with the message
// of the first bad line; what earlier lines set stays set.
void read_settings(settings& config, const std::string& program_path);

// The same from the configuration file at `config_path`.
void read_settings_file(settings& config, const std::string& config_path);

// The failure of a configuration that could not be read to its end.
fatal_error config_read_error(const std::string& path, int error);

// A directory of configuration line 2 made to end in a separator.
std::string normalized_log_dir(std::string_view word);

}  // namespace morvek
