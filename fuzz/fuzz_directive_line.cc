// The directive lines of the configuration, carried out.
//
// Input: what follows the nine settings lines of MORVEK.CFG (directive
// lines, comments, anything). The directives run for real against tables
// of a few stations, writing into a scratch directory; directive_check.h
// says what is checked.
#include <fstream>
#include <memory>

#include "directive_check.h"

namespace {

const char settings_lines[] =
    "# Configuration of the test BBS\n"
    "QZ9ZZZ 10 NO\n"
    "log/\n"
    "MAIL.IN\n"
    "PORTA PORTB PORTC\n"
    "REPORT.TXT\n"
    "ECHO\n"
    "NOBODY\n"
    "0 FILE 0 0 0 0 0\n"
    "-STOP-\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path = fuzzing::scratch_directory() + "/MORVEK.CFG";
  std::string file = settings_lines;
  file.append(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    if (!out) std::abort();
  }
  auto state = std::make_unique<morvek::run_state>();
  morvek::settings& config = state->config;
  config.bbs_callsign = "QZ9ZZZ";
  config.port_names[1] = "PORTA";
  config.port_names[2] = "PORTB";
  config.port_names[3] = "PORTC";
  config.config_path = path;
  fuzzing::fill_tables(*state);
  fuzzing::check_directives(*state, file);
  return 0;
}
