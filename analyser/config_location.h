// Where the configuration is found. A packaged program lies in a folder of
// programs, so besides MORVEK.CFG beside the executable there is a
// system-wide file, and a variable for the sysop who keeps it elsewhere.
#pragma once

#include <string>

namespace morvek {

struct config_places {
  // The value of MORVEK_CFG; empty when it is not set or set empty.
  std::string named_by_environment;
  // The running executable: MORVEK.CFG beside it.
  std::string program_path;
  // The folder of the system-wide morvek.cfg; empty for none.
  std::string system_directory;
};

// The configuration to read: the file that MORVEK_CFG names (whether it
// exists or not: that path alone is then tried); else the first that exists
// of MORVEK.CFG beside the program and morvek.cfg in the system folder, each
// found whatever the case of its name. Throws fatal_error with the message
// for each place tried when neither exists.
std::string locate_config(const config_places& places);

// The places that locate_config tries, as --help names them, one a line,
// whether anything is there or not.
std::string config_places_text(const config_places& places);

}  // namespace morvek
