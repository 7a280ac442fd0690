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

// The BBS's two digits of a year or a week: "00" to "99".
std::optional<int> two_digits(std::string_view text) {
  if (text.size() != 2 || !is_digit(text[0]) || !is_digit(text[1])) return std::nullopt;
  return (text[0] - '0') * 10 + (text[1] - '0');
}

}  // namespace

std::optional<bbs_week_file> week_file_named(std::string_view name, calendar_date reference) {
  std::optional<log_name> parsed = parse_log_name(name);
  if (!parsed || parsed->shape != log_name_shape::fbblog_year) return std::nullopt;
  std::optional<int> year = two_digits(parsed->year);
  std::optional<int> week = two_digits(parsed->extension);
  if (!year || !week || *week < 1 || *week > 52) return std::nullopt;
  return bbs_week_file{full_year_of(*year, reference), *week};
}

const log_candidate* find_candidate(const std::vector<log_candidate>& candidates,
                                    std::string_view name) {
  const log_candidate* found = nullptr;
  for (const log_candidate& file : candidates) {
    if (file.name == name) return &file;
    if (found == nullptr && equal_ignoring_case(file.name, name)) found = &file;
  }
  return found;
}

std::vector<std::string> find_week_logs(const day_range& week,
                                        const std::vector<log_candidate>& candidates) {
  std::vector<std::string> names;
  for (const week_part& part : parts_of(week)) {
    const log_candidate* file = find_candidate(candidates, part.file.name());
    if (file != nullptr && (names.empty() || names.back() != file->name))
      names.push_back(file->name);
  }
  return names;
}

bool choose_week(run_options& options, const day_range& week,
                 const std::vector<log_candidate>& candidates) {
  std::vector<std::string> names = find_week_logs(week, candidates);
  if (names.empty()) return false;
  options.week_first = week.first;
  options.week_last = week.last;
  options.first_log_name = names.front();
  options.second_log_name = names.back();
  options.week_log_names = std::move(names);
  return true;
}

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
  std::optional<bbs_week_file> named = week_file_named(first->name, first->date);
  std::optional<day_range> days =
      named ? week_last_written(*named, first->date) : std::optional<day_range>();
  if (!days) {
    options.first_log_name = first->name;
    options.second_log_name = next_week_name(log_dir, first->name, next_week);
    return;
  }
  if (options.weekly_mode) {
    choose_week(options, *days, candidates);
    return;
  }
  // Yesterday from the files of the week and, when it goes on there, from
  // the next: the other file of the week, or that of the day after it.
  std::vector<std::string> names = find_week_logs(*days, candidates);
  if (names.empty()) names.push_back(first->name);
  const bbs_week_file after = week_file_of(add_days(days->last, 1));
  const log_candidate* next = find_candidate(candidates, after.name());
  // Not there: spelled like the first file.
  names.push_back(next != nullptr ? next->name
                                  : first->name.substr(0, 6) + after.name().substr(6));
  options.first_log_name = names[0];
  options.second_log_name = names[1];
}

}  // namespace morvek
