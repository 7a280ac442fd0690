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

// "dd/mm/yy" of a date.
std::string short_date(calendar_date date) {
  return strprintf("%02d/%02d/%02d", static_cast<int>(date % 100),
                   static_cast<int>(date / 100 % 100), static_cast<int>(date / 10000 % 100));
}

// Why the scan found too few lines: the days looked for and the files read.
std::string no_date_detail(const run_options& options, const files_read& read, int64_t lines) {
  std::string period;
  if (!options.week_log_names.empty())
    period = " of the week " + short_date(options.week_first) + " to " +
             short_date(options.week_last);
  else if (!options.weekly_mode)
    period = strprintf(" of %.2s/%.2s (yesterday)", options.yesterday_mmdd.c_str() + 2,
                       options.yesterday_mmdd.c_str());
  return strprintf("%lld line%s%s in %s, at least 2 are needed", static_cast<long long>(lines),
                   lines == 1 ? "" : "s", period.c_str(), read.paths().c_str());
}

// The two year digits of an fbblogYY.WW name.
std::optional<int> year_digits(const std::string& name) {
  std::optional<log_name> parsed = parse_log_name(name);
  if (!parsed || parsed->shape != log_name_shape::fbblog_year) return std::nullopt;
  return (parsed->year[0] - '0') * 10 + (parsed->year[1] - '0');
}

// The lines of a file that count in a daily pass. The BBS names the file of
// a day by the day's own year (fbblogYY.WW), so all the lines of such a file
// are of that year, and yesterday's are those of its full date; one of
// another year holds none, though its week 1 or 52 may hold days of January
// beside days of December.
line_period daily_period(const run_options& options, const std::string& name) {
  line_period period;
  std::optional<int> digits = year_digits(name);
  if (options.weekly_mode || !digits || !is_valid_date(options.yesterday)) return period;
  period.by_date = true;
  period.year = full_year_of(*digits, options.yesterday);
  period.days = {options.yesterday, options.yesterday};
  return period;
}

// The lines of a file of a week chosen by its files: those of the week's
// days, the file's year being that of the week's first or last day which
// ends in its digits.
line_period week_period(const run_options& options, const std::string& name) {
  line_period period;
  period.by_date = true;
  period.days = {options.week_first, options.week_last};
  const int digits = year_digits(name).value_or(0);
  period.year = options.week_last / 10000;
  if (options.week_first / 10000 % 100 == digits) period.year = options.week_first / 10000;
  return period;
}

bool holds_no_line_of(const line_period& period) {
  return period.by_date && (period.year < period.days.first / 10000 ||
                            period.year > period.days.last / 10000);
}

const char no_date_message[] = "\nNon trovo la data corrispondente in questo log\n\x07\n";

// In daily mode a file of the BBS's week names other than yesterday's holds
// none of its lines; when both files chosen by date are such files (their
// dates changed by a copy, say), yesterday's own file is read second.
void add_yesterdays_file(run_options& options, const std::vector<log_candidate>& candidates) {
  if (!is_valid_date(options.yesterday) || !year_digits(options.first_log_name) ||
      !year_digits(options.second_log_name))
    return;
  const log_candidate* file = find_candidate(candidates, week_file_of(options.yesterday).name());
  if (file == nullptr || file->name == options.first_log_name ||
      file->name == options.second_log_name)
    return;
  options.second_log_name = file->name;
}

// Weekly mode: the week before the one of today, from the files that hold
// it; when none of them is there, the week the previous file was last
// written in, so that a file of two weeks a year apart still gives one.
void choose_last_week(run_options& options, const std::vector<log_candidate>& candidates) {
  if (!is_valid_date(options.yesterday)) return;
  const calendar_date today = add_days(options.yesterday, 1);
  const day_range last_week = week_of(add_days(week_of(today).first, -7));
  if (choose_week(options, last_week, candidates)) return;
  const log_candidate* previous = find_candidate(candidates, options.first_log_name);
  if (previous == nullptr) return;
  std::optional<bbs_week_file> file = week_file_named(previous->name, previous->date);
  if (!file) return;
  if (std::optional<day_range> week = week_last_written(*file, previous->date))
    choose_week(options, *week, candidates);
}

// Every line of a file to the handler. When it returns, the events of the
// lines are in the tables; the workers that put them there stop where the
// lines would have stopped without them: what one of them threw is thrown
// before a failure of the reading (which comes at the end of the file) and
// before what failed here after it. The file is read, cut into lines and
// decoded on threads of their own a few blocks ahead (line_block_reader),
// where their lines are handled too when they can be (the handler's
// preparer_for): this thread then puts each block's counts and records in
// place. Four of them, as handling the lines of a block took this thread
// longer than decoding them took another.
void read_lines(line_reader& reader, log_line_handler& handler) {
  try {
    constexpr unsigned threads = 4;
    line_block_reader blocks(reader, true, handler.preparer_for(threads), threads);
    while (const line_block* block = blocks.next()) handler.handle_block(*block);
  } catch (...) {
    handler.finish_events();
    throw;
  }
  handler.finish_events();
}

// A week chosen by its files: each read once, in date order.
void scan_week(run_state& state, console& screen, log_line_handler& handler) {
  const run_options& options = state.options;
  const std::string& log_dir = state.config.log_dir;
  files_read read;
  for (const std::string& name : options.week_log_names) {
    std::string path = find_file(log_dir, name).value_or(log_dir + name);
    // Another name of a file read already (a link): its lines count once.
    if (read.contains(name, path)) continue;
    screen.move_to(8, 1);
    screen.print("Log in esame : ");
    screen.print_coloured(name);
    screen.print("  attendi....");
    line_reader reader(path);
    if (!reader.is_open())
      throw fatal_error("\nNon trovo il file di log\n\x07\n",
                        no_log_detail(log_dir, name, path, reader.error()));
    read.add(name, path, identity_of(path));
    handler.set_period(week_period(options, name));
    read_lines(reader, handler);
    if (reader.failed())
      throw fatal_error(strprintf("\nErrore nella lettura del file %s\n\x07\n", path.c_str()),
                        "reading " + path + ": " + std::strerror(reader.error()));
    screen.end_of_pass();
  }
  if (state.totals.lines_counted > 5) {
    screen.move_to(11, 1);
    screen.printf("Stop  scansione: %s%32s\n", state.scan.scan_end.c_str(), "");
  }
  if (state.totals.lines_counted < 2)
    throw fatal_error(no_date_message, no_date_detail(options, read, state.totals.lines_counted));
}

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

void choose_log_files(run_options& options, const std::string& log_dir,
                      const std::vector<log_candidate>& candidates) {
  options.week_log_names.clear();
  if (options.forced_week >= 1) {
    find_forced_week_logs(options, log_dir, candidates);
    return;
  }
  find_latest_logs(options, candidates);
  if (options.weekly_mode)
    choose_last_week(options, candidates);
  else
    add_yesterdays_file(options, candidates);
}

void scan_logs(run_state& state, console& screen, log_line_handler& handler) {
  if (!state.options.week_log_names.empty()) {
    scan_week(state, screen, handler);
    return;
  }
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
    const line_period period = daily_period(options, name);
    handler.set_period(period);
    if (!holds_no_line_of(period)) read_lines(reader, handler);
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
