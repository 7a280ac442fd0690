// After the report: the per-user logs, the directive lines of the
// configuration, and the single-station output of /U.
#pragma once

#include <memory>

#include "console/console.h"
#include "edge/clock.h"
#include "messages/import_lock.h"
#include "messages/user_message.h"
#include "state.h"

namespace morvek {

// The logs of the stations over the limits of the configuration, one per
// station. Afterwards the settings are in FILE mode with blank box
// characters, as every later writer of the run expects.
void write_user_logs(run_state& state, console& screen);

// The directive lines after the nine settings lines of the configuration:
// COMPLETO, PARZIALE and VERIFICA. Every line is decoded first: a bad line
// throws fatal_error before any directive is carried out. A file that
// cannot be written throws too; what earlier lines wrote stays. Every append
// to the import file holds the BBS's lock of it.
void run_directives(run_state& state, const edge::clock_source& clock,
                    const import_lock_context& import_lock);

// The station_index of a run, built when a writer first needs it and then
// shared: the per-user logs and the directives look up stations in the
// same tables, which no longer change once the scan is over.
class shared_station_index {
 public:
  const station_index& get(const statistics_tables& tables) {
    if (!index_) index_ = std::make_unique<station_index>(tables);
    return *index_;
  }

 private:
  std::unique_ptr<station_index> index_;
};

// The same two, with the index shared between them.
void write_user_logs(run_state& state, console& screen, shared_station_index& index);
void run_directives(run_state& state, const edge::clock_source& clock, shared_station_index& index,
                    const import_lock_context& import_lock);

// The check of /C: decodes the directive lines as run_directives does and
// throws fatal_error at the first bad one, carrying out none.
void check_directive_lines(const settings& config);

// /U: the statistics of options.single_call into a file of that name.
void write_single_call(run_state& state);

}  // namespace morvek
