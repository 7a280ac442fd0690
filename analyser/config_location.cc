/*
 * Chooses the configuration file from the places in config_places, and describes the same places
 * for the help text. locate_config() looks at the disk and collects a message for each place that
 * fails; config_places_text() only builds text.
 */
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

// The directory must not be empty, since back() needs a character; callers test that first. Either
// slash counts as a separator, so "etc/" stays as it is.
std::string with_separator(std::string directory) {
  char last = directory.back();
  if (last != '/' && last != '\\') directory += native_separator;
  return directory;
}

std::string system_config_path(const std::string& directory) {
  return with_separator(directory) + system_config_name;
}

}  // namespace

std::string locate_config(const config_places& places) {
  if (!places.named_by_environment.empty()) return places.named_by_environment;
  std::string beside = config_path_for(places.program_path);
  if (stat_file(beside)) return beside;
  std::string message = cannot_open_message(beside);
  std::string detail = "no configuration: MORVEK_CFG is not set, and there is no " + beside;
  if (!places.system_directory.empty()) {
    const std::string directory = with_separator(places.system_directory);
    // The name found is returned, not the one asked for: with only MORVEK.CFG in the folder, the
    // result ends in MORVEK.CFG.
    std::optional<std::string> system = find_file(directory, system_config_name);
    if (system) return *system;
    message += cannot_open_message(directory + system_config_name);
    detail += " nor " + directory + system_config_name;
  }
  throw fatal_error(message, detail + " (in any letter case)");
}

std::string config_places_text(const config_places& places) {
  std::string files =
      "  " + config_path_for(places.program_path) + " (beside the program, in any letter case)\n";
  if (!places.system_directory.empty())
    files += "  " + system_config_path(places.system_directory) + " (in any letter case)\n";
  if (places.named_by_environment.empty())
    return "The configuration is the first of these that exists:\n"
           "  the file that MORVEK_CFG names (the variable is not set)\n" +
           files;
  // The list closes the parenthesis opened in the text below, so the bracket goes in before the
  // final line end: "case)\n" becomes "case))\n".
  files.insert(files.size() - 1, ")");
  return "The configuration is the file that MORVEK_CFG names: " + places.named_by_environment +
         "\n(no other place while it is set; without it, the first that exists of\n" + files;
}

}  // namespace morvek
