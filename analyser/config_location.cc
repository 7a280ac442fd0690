#include "config_location.h"

#include <optional>

#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "errors.h"
#include "platform.h"
#include "settings_file.h"

namespace morvek {

using edge::find_file;
using edge::stat_file;
using edge::strprintf;

namespace {

constexpr const char system_config_name[] = "morvek.cfg";

std::string cannot_open_message(const std::string& path) {
  return strprintf("Spiacente non riesco ad aprire %s\x07\n", path.c_str());
}

}  // namespace

std::string locate_config(const config_places& places) {
  if (!places.named_by_environment.empty()) return places.named_by_environment;
  std::string beside = config_path_for(places.program_path);
  if (stat_file(beside)) return beside;
  std::string message = cannot_open_message(beside);
  std::string detail = "no configuration: MORVEK_CFG is not set, and there is no " + beside;
  if (!places.system_directory.empty()) {
    std::string directory = places.system_directory;
    char last = directory.back();
    if (last != '/' && last != '\\') directory += native_separator;
    std::optional<std::string> system = find_file(directory, system_config_name);
    if (system) return *system;
    message += cannot_open_message(directory + system_config_name);
    detail += " nor " + directory + system_config_name;
  }
  throw fatal_error(message, detail + " (in any letter case)");
}

}  // namespace morvek
