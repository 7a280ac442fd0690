// After the report: the per-user logs, the directive lines of the
// configuration, and the single-station output of /U.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/console.h"
#include "edge/ascii_case.h"
#include "edge/clock.h"
#include "history/week_history.h"
#include "messages/import_lock.h"
#include "messages/user_message.h"
#include "state.h"

namespace morvek {

// The logs of the stations over the limits of the configuration, one per
// station. Afterwards the settings are in FILE mode with blank box
// characters, as every later writer of the run expects.
void write_user_logs(run_state& state, console& screen);
// The lines of the report as a COMPLETO bulletin holds them, appended to
// `out`: each whole, without those that begin with the byte 0xFF unless
// `show_marked`. A CR before a line end is not part of the line; a last
// line without a line end is copied without one.
void append_report_lines(std::string& out, std::string_view report, bool show_marked);

// Whether write_user_logs writes any log: a station of a port 1 to 9 over
// the limits.
bool user_logs_due(const statistics_tables& tables, const settings& config);

// The directive lines after the nine settings lines of the configuration:
// COMPLETO, PARZIALE, VERIFICA and PAGINA. Every line is decoded first: a
// bad line throws fatal_error before any directive is carried out. Then
// each line that can do nothing (an unknown word, a callsign field that
// cannot be a callsign) gets a warning line on `warnings`, when given. Then
// the files, in the order of the lines; the bulletins and messages, made in
// that order, go into the import file last, in one append under one lock
// of the BBS, each with the id that lets the BBS drop it when it has it
// already (messages/message_id.h). A file that cannot be written throws
// fatal_error; the files written before stay, and nothing is posted.
void run_directives(run_state& state, const edge::clock_source& clock,
                    const import_lock_context& import_lock, edge::console* warnings = nullptr);

// The station_index of a run, built when a writer first needs it and then
// shared: the per-user logs and the directives look up stations in the
// same tables, which no longer change once the scan is over. The first to
// ask builds it, whatever its thread; another one asking meanwhile waits
// for it. The stations that the directives name may be found beforehand
// in one walk of the tables (find_ahead): a few of them in a table of many
// then need no index of all.
class shared_station_index {
 public:
  const station_index& get(const statistics_tables& tables) {
    std::lock_guard<std::mutex> lock(building_);
    return built(tables);
  }

  // The records of `callsign`: those found ahead, while the index is not
  // built, else the index's.
  const station_records& find(const statistics_tables& tables, std::string_view callsign) {
    std::lock_guard<std::mutex> lock(building_);
    if (!index_) {
      const auto at = ahead_.find(edge::folded(callsign));
      if (at != ahead_.end()) return at->second;
    }
    return built(tables).find(callsign);
  }

  // Finds the records of `callsigns` in one walk, unless the index is
  // built already.
  void find_ahead(const statistics_tables& tables, const std::vector<std::string_view>& callsigns) {
    std::lock_guard<std::mutex> lock(building_);
    if (index_) return;
    std::vector<station_records> found = find_stations(tables, callsigns);
    for (std::size_t i = 0; i < callsigns.size(); ++i)
      ahead_.emplace(edge::folded(callsigns[i]), std::move(found[i]));
  }

 private:
  const station_index& built(const statistics_tables& tables) {
    if (!index_) index_ = std::make_unique<station_index>(tables);
    return *index_;
  }

  std::mutex building_;
  std::unique_ptr<station_index> index_;
  // By folded callsign; a node stays where it is while others are added.
  std::unordered_map<std::string, station_records> ahead_;
};

// How the outputs that may be made ahead of their turn are made.
enum class early_output_mode {
  off,         // each at its turn
  at_turn,     // by the same steps as on threads, but each at its turn
  on_threads,  // on threads of their own from the start (at_turn when none can be had)
};

// The outputs of the directive lines made ahead of their turn, while the
// report and the directives before them are written: the first page of
// every station (PAGINA for ALL) and the first data file (DATI), with the
// history of the weeks when it wants it. Each is made into its temporary
// file beside its path; at its line's turn run_directives waits for it and
// puts it in place, or throws what its making threw, as when it was made
// then; when the file at its path is another one by then (the report or an
// earlier line wrote there), it is made again at its turn. Dropped before
// its turn (the run failed), it leaves nothing behind. Made right after
// the scan, before anything else is written; `history` must outlive it.
class early_outputs {
 public:
  early_outputs(run_state& state, const edge::clock_source& clock, week_history_reader* history,
                early_output_mode mode);
  ~early_outputs();
  early_outputs(const early_outputs&) = delete;
  early_outputs& operator=(const early_outputs&) = delete;

  struct impl;
  impl* inner() { return impl_.get(); }

 private:
  std::unique_ptr<impl> impl_;
};

// The same two, with the index shared between them; the history of the
// weeks from `history` when given (begun before the scan, see
// history_for_directives); the outputs made ahead from `early`, when given.
void write_user_logs(run_state& state, console& screen, shared_station_index& index);
void run_directives(run_state& state, const edge::clock_source& clock, shared_station_index& index,
                    const import_lock_context& import_lock, edge::console* warnings = nullptr,
                    week_history_reader* history = nullptr, early_outputs* early = nullptr);

// The history of the weeks begun before the scan, when a directive line
// (STORICO) will want it, so that it takes the lines of the log that the
// scan reads; null when none will, or when the lines would fail to decode
// (the run then fails before it wants a history). The history reads its
// settings from `history_settings`, which must outlive it: a copy of the
// run's as the directives have them, since it may be read on the thread of
// the data file while the per-user logs change the run's (early_outputs).
std::unique_ptr<week_history_reader> history_for_directives(const run_state& state,
                                                            const settings& history_settings,
                                                            const edge::clock_source& clock);

// The check of /C: decodes the directive lines as run_directives does and
// throws fatal_error at the first bad one, carrying out none. The warning
// lines, in the order of the lines: those of run_directives, and one for
// each file at a path whose folder is missing or takes no new file.
std::vector<std::string> check_directive_lines(const settings& config);

// /U: the statistics of options.single_call into a file of that name.
void write_single_call(run_state& state);

}  // namespace morvek
