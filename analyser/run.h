// The analyser's run from start to end, in its fixed order of phases.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "edge/clock.h"
#include "messages/directives.h"
#include "messages/import_lock.h"
#include "state.h"

namespace morvek {

// What the run takes from the system.
struct run_environment {
  console& screen;
  const edge::clock_source& clock;
  std::string program_path;  // where MORVEK.CFG is looked for
  std::string config_variable;   // MORVEK_CFG; empty when not set
  std::string system_config_dir;  // of the system-wide morvek.cfg; empty: none
  import_lock_wait import_lock;   // for the BBS's lock beside its import file
  // Standard error: the warnings of /C, one line each; none when null.
  edge::console* warnings = nullptr;
  // The page of every station and the data file, made beside the report
  // and the directives before them (messages/directives.h).
  early_output_mode early_outputs = early_output_mode::on_threads;
};

// yesterday_mmdd ("%m%d"), yesterday_yy ("%y") and the date `yesterday` of
// the local calendar day before that of `now`.
void set_yesterday(run_options& options, int64_t now);

// The banner box, five lines in code page 437.
std::string banner_text();

// The warnings of /C about the folders of the configuration: a log
// directory that is not there, a report or import file whose directory takes
// no new file. One line each, "morvek: warning: ...".
std::vector<std::string> folder_warnings(const settings& config);

// The whole run: settings, command line, screen, choice of the log files,
// scan, then the report, the per-user logs and the directives (or, with /U,
// the single station's statistics). /C checks the settings and the
// directive lines and warns about the folders; --help and --version show
// their texts before any configuration is read. Returns at the normal end of
// the run (also after /C, --help and --version); throws fatal_error with
// its message on any failure.
void run(run_state& state, const std::vector<std::string>& args, run_environment& environment);

}  // namespace morvek
