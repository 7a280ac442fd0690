/*
 * Finds a file whose name may be written in another letter case, and compares two paths by the
 * file behind them. find_file takes the name from find_ignoring_case, which reads the directory
 * only when stat_file does not find the exact spelling, and joins it with path_in_directory. No
 * state is kept between calls.
 */
#include "edge/file_lookup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "edge/ascii_case.h"

namespace edge {

namespace {

#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif

// A directory that a name follows directly: one that ends in a separator,
// or a drive such as "C:".
bool joins_directly(const std::string& directory) {
  // back() needs a non-empty string: path_in_directory has already returned for an empty
  // directory.
  const char last = directory.back();
  return last == '/' || last == '\\' || (directory.size() == 2 && last == ':');
}

}  // namespace

std::vector<std::string> list_directory(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator walk(directory.empty() ? "." : directory, error);
  // An error ends the walk without an exception.
  for (; !error && walk != std::filesystem::directory_iterator(); walk.increment(error))
    names.push_back(walk->path().filename().string());
  // The system lists entries in no fixed order; sorting makes the first match in
  // find_ignoring_case predictable.
  std::sort(names.begin(), names.end());
  return names;
}

std::string path_in_directory(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  if (joins_directly(directory)) return directory + name;
  return directory + separator + name;
}

std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name) {
  if (stat_file(path_in_directory(directory, name))) return name;
  for (const std::string& entry : list_directory(directory))
    if (equal_ignoring_case(entry, name)) return entry;
  return std::nullopt;
}

std::optional<std::string> find_file(const std::string& directory, const std::string& name) {
  std::optional<std::string> found = find_ignoring_case(directory, name);
  if (!found) return std::nullopt;
  return path_in_directory(directory, *found);
}

bool same_file(const std::string& a, const std::string& b) {
  std::optional<file_identity> first = identity_of(a);
  // Without the first test two missing paths would compare equal, nothing with nothing.
  return first && first == identity_of(b);
}

}  // namespace edge
