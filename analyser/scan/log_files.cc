#include "scan/log_files.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "errors.h"
#include "scan/line_reader.h"
#include "scan/log_names.h"

namespace morvek {

using edge::equal_ignoring_case;
using edge::file_identity;
using edge::file_info;
using edge::find_file;
using edge::identity_of;
using edge::list_directory;
using edge::stat_file;
using edge::strprintf;

namespace {

// The files that earlier passes of the run have read.
class files_read {
 public:
  void add(const std::string& name, const std::string& path,
           const std::optional<file_identity>& identity) {
    names_.push_back(name);
    paths_.push_back(path);
    if (identity) identities_.push_back(*identity);
  }

  // "a, b and c".
  std::string paths() const {
    std::string text;
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      if (i > 0) text += i + 1 == paths_.size() ? " and " : ", ";
      text += paths_[i];
    }
    return text;
  }

  // Also true for another name of a file already read (a link).
  bool contains(const std::string& name, const std::optional<std::string>& path) const {
    for (const std::string& read : names_)
      if (read == name) return true;
    if (!path) return false;
    std::optional<file_identity> identity = identity_of(*path);
    if (!identity) return false;
    for (const file_identity& read : identities_)
      if (read == *identity) return true;
    return false;
  }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> paths_;
  std::vector<file_identity> identities_;
};

// Why the log of a pass could not be opened, for the sysop: the directory
// and the name looked for, or the system's reason.
std::string no_log_detail(const std::string& log_dir, const std::string& name,
                          const std::string& path, int error) {
  std::error_code problem;
  const std::filesystem::file_status status = std::filesystem::status(log_dir, problem);
  if (problem) return "log directory " + log_dir + ": " + problem.message();
  if (!std::filesystem::is_directory(status))
    return "log directory " + log_dir + ": " + std::strerror(ENOTDIR);
  // The start value of the names: the directory holds no log at all.
  if (name.find_first_not_of(' ') == std::string::npos)
    return "no log file in " + log_dir +
           ": no file named fbblogYY.WW, FBBLOG.WW, MORVEK.WW or MORVEK, in any letter case";
  if (error == ENOENT) return "no log file " + name + " in " + log_dir + ", in any letter case";
  return "cannot open " + path + ": " + std::strerror(error);
}

// Why the scan found too few lines: the day looked for and the files read.
std::string no_date_detail(const run_options& options, const files_read& read, int64_t lines) {
  std::string period = options.weekly_mode ? std::string()
                                           : strprintf(" of %.2s/%.2s (yesterday)",
                                                       options.yesterday_mmdd.c_str() + 2,
                                                       options.yesterday_mmdd.c_str());
  return strprintf("%lld line%s%s in %s, at least 2 are needed", static_cast<long long>(lines),
                   lines == 1 ? "" : "s", period.c_str(), read.paths().c_str());
}

// The BBS names the file it writes by the current year (fbblogYY.WW) and
// writes a week 53 into week 1's file of that year, which so holds the first
// days of January beside the last of December. Lines carry no year: in a
// later January those first days would pass for yesterday.
bool holds_no_line_of_yesterday(const run_options& options, const std::string& name) {
  if (options.weekly_mode) return false;
  std::optional<log_name> parsed = parse_log_name(name);
  return parsed && parsed->shape == log_name_shape::fbblog_year &&
         parsed->year != options.yesterday_yy;
}

const char no_date_message[] = "\nNon trovo la data corrispondente in questo log\n\x07\n";

}  // namespace

bool is_log_name(const std::string& name) { return parse_log_name(name).has_value(); }

std::vector<log_candidate> list_log_candidates(const std::string& log_dir) {
  std::vector<log_candidate> candidates;
  for (const std::string& name : list_directory(log_dir)) {
    if (!is_log_name(name)) continue;
    std::optional<file_info> info = stat_file(log_dir + name);
    if (!info || !info->regular) continue;
    candidates.push_back({name, local_date(info->modified)});
  }
  return candidates;
}

void find_latest_logs(run_options& options, const std::vector<log_candidate>& candidates) {
  std::optional<calendar_date> newest;
  for (const log_candidate& file : candidates) {
    if (!newest || file.date > *newest) {
      newest = file.date;
      options.second_log_name = file.name;
    }
  }
  std::optional<calendar_date> previous;
  for (const log_candidate& file : candidates) {
    if (file.date < *newest && (!previous || file.date > *previous)) {
      previous = file.date;
      options.first_log_name = file.name;
    }
  }
  // Still the start value (or another short name): there is no previous file.
  if (options.first_log_name.size() < 8) options.first_log_name = options.second_log_name;
}

void scan_logs(run_state& state, console& screen, log_line_handler& handler) {
  const run_options& options = state.options;
  const std::string& log_dir = state.config.log_dir;
  int pass_number = 0;
  int retry_count = 0;
  files_read read;

  for (;;) {
    ++pass_number;
    const std::string& name = pass_number == 1 ? options.first_log_name : options.second_log_name;
    screen.move_to(8, 1);
    screen.print("Log in esame : ");
    screen.print_coloured(name);
    screen.print("  attendi....");

    std::string path = find_file(log_dir, name).value_or(log_dir + name);
    line_reader reader(path);
    if (!reader.is_open())
      throw fatal_error("\nNon trovo il file di log\n\x07\n",
                        no_log_detail(log_dir, name, path, reader.error()));
    read.add(name, path, identity_of(path));
    std::string_view line;
    if (!holds_no_line_of_yesterday(options, name)) {
      while (reader.next(line)) handler.handle_log_line(line, reader.line_may_hold_nul());
    }
    // A file that could not be read to its end would give a report that
    // looks complete and is not.
    if (reader.failed())
      throw fatal_error(strprintf("\nErrore nella lettura del file %s\n\x07\n", path.c_str()),
                        "reading " + path + ": " + std::strerror(reader.error()));
    screen.end_of_pass();

    // The week changed during yesterday: its lines go on in the newer file.
    if (options.first_log_name != options.second_log_name && pass_number < 2 &&
        !options.weekly_mode && state.scan.line_mmdd == options.yesterday_mmdd) {
      std::optional<std::string> second = find_file(log_dir, options.second_log_name);
      if (second && !read.contains(options.second_log_name, second)) {
        if (!options.hide_progress) screen.set_colour(135);
        continue;
      }
    }

    if (state.totals.lines_counted > 5) {
      screen.move_to(11, 1);
      screen.printf("Stop  scansione: %s%32s\n", state.scan.scan_end.c_str(), "");
    }
    if (state.totals.lines_counted >= 2) return;
    if (retry_count >= 3)
      throw fatal_error(no_date_message, no_date_detail(options, read, state.totals.lines_counted));
    // Never a second pass over a file already read: its lines would count
    // twice.
    if (read.contains(options.second_log_name, find_file(log_dir, options.second_log_name)))
      throw fatal_error(no_date_message, no_date_detail(options, read, state.totals.lines_counted));
    ++retry_count;
  }
}

}  // namespace morvek
