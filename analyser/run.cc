#include "run.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "config_location.h"
#include "edge/clock.h"
#include "edge/file_lookup.h"
#include "edge/output_file.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
#include "messages/directives.h"
#include "messages/message_id.h"
#include "platform.h"
#include "report/port_section.h"
#include "report/report.h"
#include "scan/log_files.h"
#include "scan/log_line.h"
#include "settings_file.h"

namespace morvek {

using edge::appendf;
using edge::local_time;
using edge::read_time_zone;
using edge::strprintf;

namespace {

// The contact address shown in the banner.
constexpr const char packet_address[] = "QZ9ZZZ@QZ9ZZZ.ITA.EU";

void draw_screen(const run_options& options, console& screen) {
  screen.clear_screen();
  screen.print_cp437(banner_text());
  if (options.weekly_mode) screen.print("Log totale\n");
  if (options.single_call_mode) screen.printf("Esame log per: %s\n", options.single_call.c_str());
}

// The calendar day before today's local date. Going back 86400 seconds
// would miss it on the days the clocks change: shortly after midnight that
// follows a 23-hour day it lands two days back, late on a 25-hour day it
// stays on today.
calendar_date local_yesterday(int64_t now) {
  read_time_zone();
  std::tm local{};
  local_time(now, local);
  local.tm_mday -= 1;
  local.tm_hour = 12;
  local.tm_min = 0;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  std::mktime(&local);  // normalizes the date
  return (local.tm_year + 1900) * int64_t{10000} + (local.tm_mon + 1) * 100 + local.tm_mday;
}

// The path of the log that scan_logs opens first: the first of the week's
// files, else the first pass's (as scan_logs finds it).
std::string first_scanned_log(const run_state& state) {
  const run_options& options = state.options;
  const std::string& log_dir = state.config.log_dir;
  const std::string& name =
      options.week_log_names.empty() ? options.first_log_name : options.week_log_names.front();
  return edge::find_file(log_dir, name).value_or(log_dir + name);
}

}  // namespace

void set_yesterday(run_options& options, int64_t now) {
  options.yesterday = local_yesterday(now);
  // "%m%d" and "%y" of strftime.
  options.yesterday_mmdd = strprintf("%04d", static_cast<int>(options.yesterday % 10000));
  options.yesterday_yy = strprintf("%02d", static_cast<int>(options.yesterday / 10000 % 100));
}

std::vector<std::string> folder_warnings(const settings& config) {
  std::vector<std::string> warnings;
  std::error_code problem;
  const std::filesystem::file_status log_dir = std::filesystem::status(config.log_dir, problem);
  if (problem)
    warnings.push_back("log directory " + config.log_dir + ": " + problem.message());
  else if (!std::filesystem::is_directory(log_dir))
    warnings.push_back("log directory " + config.log_dir + ": not a directory");
  if (config.report_file.empty())
    warnings.push_back("the configuration names no report file (its fifth line)");
  else if (std::string refusal = edge::new_file_refusal(config.report_file); !refusal.empty())
    warnings.push_back("report " + config.report_file + ": " + refusal);
  if (!config.import_file.empty()) {
    if (std::string refusal = edge::new_file_refusal(config.import_file); !refusal.empty())
      warnings.push_back("import file " + config.import_file + ": " + refusal);
  }
  for (std::string& warning : warnings) warning = "morvek: warning: " + warning + "\n";
  return warnings;
}

std::string banner_text() {
  const std::string full(43, '\xdf');
  const std::string lower(43, '\xdc');
  std::string text = "\n";
  text += "\xdb" + full + "\xdb\n";
  appendf(text, "\xdb  %35.35s      \xdb\n", program_ident);
  appendf(text, "\xdb%-43.43s\xdb\n", strprintf(" Packet Address %s", packet_address).c_str());
  text += "\xdb" + lower + "\xdb\n";
  return text;
}

void run(run_state& state, const std::vector<std::string>& args, run_environment& environment) {
  console& screen = environment.screen;
  run_options& options = state.options;

  set_yesterday(options, environment.clock.now());
  // The command line is read before the settings only for --help and
  // --version, which need none; anything else of it acts once the settings
  // are read, without which not even /C runs, and a refused argument is
  // refused only then.
  command_outcome outcome = command_outcome::run;
  std::optional<fatal_error> refused;
  try {
    outcome = parse_command_line(args, options);
  } catch (const fatal_error& failure) {
    refused = failure;
  }
  const config_places places{environment.config_variable, environment.program_path,
                             environment.system_config_dir};
  if (outcome == command_outcome::help || outcome == command_outcome::version) {
    screen.print(outcome == command_outcome::help ? help_text(places) : version_text());
    return;
  }
  read_settings_file(state.config, locate_config(places));
  if (refused) throw *refused;
  if (outcome == command_outcome::build_date) {
    // The directives are checked too, so that a typo is found before a
    // run posts what came before it.
    const std::vector<std::string> directive_warnings = check_directive_lines(state.config);
    screen.print(build_date_text());
    if (environment.warnings != nullptr) {
      for (const std::string& warning : folder_warnings(state.config))
        environment.warnings->print(warning);
      for (const std::string& warning : directive_warnings) environment.warnings->print(warning);
    }
    return;
  }
  options.period_word = options.weekly_mode ? "settimanale" : "giornaliero";

  draw_screen(options, screen);
  choose_log_files(options, state.config.log_dir, list_log_candidates(state.config.log_dir));
  options.message_period = message_period(options.yesterday, options.weekly_mode,
                                          options.forced_week, options.week_first);

  // The history of the weeks, when a directive wants it, takes the lines
  // of the log the scan reads first as the scan reads them.
  // Its settings are those of the run as the directives have them, a copy
  // of its own: it may read them on the thread of the data file while the
  // per-user logs change the run's.
  settings history_settings = state.config;
  history_settings.user_log_mode = log_mode::file;
  history_settings.box_char = ' ';
  std::unique_ptr<week_history_reader> history;
  if (!options.single_call_mode)
    history = history_for_directives(state, history_settings, environment.clock);
  int64_t lines_given = 0;
  {
    // What the scan keeps to find records fast goes with it: the writers
    // after it read the tables only.
    table_events events(state, table_workers::threads);
    log_line_handler handler(state, screen, environment.clock, events);
    if (history) handler.set_listener(history->listen_to(first_scanned_log(state)));
    scan_logs(state, screen, handler);
    lines_given = handler.lines_given();
  }
  if (history) history->scan_done(lines_given);

  if (options.single_call_mode) {
    write_single_call(state);
    return;
  }
  // What the scan freed goes back before the outputs beside the report
  // take theirs.
  release_free_memory(state.tables);
  // The report and the page read the same summaries of the ports: made once,
  // before the page may be begun beside the report.
  state.port_summaries = std::make_shared<const port_pages>(summarize_ports(state));
  shared_station_index stations;
  // The page of every station and the data file are made from here on
  // beside the report and the directives before them, which are many times
  // their length on a port of many stations; each is put in place at its
  // turn.
  early_outputs early(state, environment.clock, history.get(), environment.early_outputs);
  // The index of every station, in which the per-user logs look up theirs,
  // made beside the report when a log is due: a week of a million lines
  // took a tenth of its time after the scan to make it.
  edge::background_job index_job;
  index_job.start([&state, &stations] {
    if (user_logs_due(state.tables, state.config)) stations.get(state.tables);
  });
  write_activity_report(state);
  index_job.finish();
  write_user_logs(state, screen, stations);
  // The directives write in FILE mode with blank box characters, whatever
  // the settings say.
  state.config.user_log_mode = log_mode::file;
  state.config.box_char = ' ';
  run_directives(state, environment.clock, stations, {screen, environment.import_lock},
                 environment.warnings, history.get(), &early);
}

}  // namespace morvek
