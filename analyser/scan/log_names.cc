#include "scan/log_names.h"

#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "platform.h"

namespace morvek {

using edge::equal_ignoring_case;
using edge::find_file;
using edge::strprintf;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with_word(std::string_view name, std::string_view word) {
  return name.size() >= word.size() && equal_ignoring_case(name.substr(0, word.size()), word);
}

// ".xx": a dot and at most two characters, the whole rest of the name.
bool short_extension(std::string_view rest) {
  return !rest.empty() && rest[0] == '.' && rest.size() <= 3;
}

bool same_week_file(const log_name& name, log_name_shape shape, const std::string& week) {
  return name.shape == shape && name.extension == week;
}

// The first candidate of that shape and week: the one spelled exactly
// `exact` when there is one, else the first in name order.
const log_candidate* first_of_week(const std::vector<log_candidate>& candidates,
                                   log_name_shape shape, const std::string& week,
                                   const std::string& exact) {
  const log_candidate* found = nullptr;
  for (const log_candidate& file : candidates) {
    std::optional<log_name> name = parse_log_name(file.name);
    if (!name || !same_week_file(*name, shape, week)) continue;
    if (file.name == exact) return &file;
    if (found == nullptr) found = &file;
  }
  return found;
}

// Of the FBBLOGyy files of that week, the newest by date; of equal dates the
// first in name order.
const log_candidate* newest_of_week(const std::vector<log_candidate>& candidates,
                                    const std::string& week) {
  const log_candidate* found = nullptr;
  for (const log_candidate& file : candidates) {
    std::optional<log_name> name = parse_log_name(file.name);
    if (!name || !same_week_file(*name, log_name_shape::fbblog_year, week)) continue;
    if (found == nullptr || file.date > found->date) found = &file;
  }
  return found;
}

// The next week's file beside `first`: the same name up to its dot, found
// whatever its case; spelled like `first` when there is none.
std::string next_week_name(const std::string& log_dir, const std::string& first,
                           const std::string& next_week) {
  std::string name = first.substr(0, first.find('.') + 1) + next_week;
  std::optional<std::string> found = find_file(log_dir, name);
  return found ? found->substr(log_dir.size()) : name;
}

}  // namespace

std::optional<log_name> parse_log_name(std::string_view name) {
  log_name parsed;
  if (starts_with_word(name, "MORVEK")) {
    std::string_view rest = name.substr(6);
    if (!rest.empty() && !short_extension(rest)) return std::nullopt;
    parsed.shape = log_name_shape::morvek;
    if (!rest.empty()) parsed.extension = std::string(rest.substr(1));
    return parsed;
  }
  if (!starts_with_word(name, "FBBLOG")) return std::nullopt;
  std::string_view rest = name.substr(6);
  if (rest.size() >= 2 && is_digit(rest[0]) && is_digit(rest[1])) {
    parsed.shape = log_name_shape::fbblog_year;
    parsed.year = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  } else {
    parsed.shape = log_name_shape::fbblog;
  }
  if (!short_extension(rest)) return std::nullopt;
  parsed.extension = std::string(rest.substr(1));
  return parsed;
}

void find_forced_week_logs(run_options& options, const std::string& log_dir,
                           const std::vector<log_candidate>& candidates) {
  const std::string week = strprintf("%02d", options.forced_week);
  const std::string next_week = strprintf("%02d", options.forced_week + 1);
  // MORVEK.nn keeps the names of the command line; it is found whatever its
  // case when it is opened.
  if (find_file(log_dir, options.first_log_name)) return;
  const log_candidate* first =
      first_of_week(candidates, log_name_shape::fbblog, week, "FBBLOG." + week);
  if (first == nullptr) first = newest_of_week(candidates, week);
  if (first == nullptr) return;
  options.first_log_name = first->name;
  options.second_log_name = next_week_name(log_dir, first->name, next_week);
}

}  // namespace morvek
