// The numbers of the period as data: one JSON document for monitoring
// systems and the sysop's own scripts. Its schema is doc/settimana.schema.json
// (and the manual page); `week_data_version` grows whenever a member changes
// its meaning or goes away, not when one is added.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "detail/week_measures.h"
#include "state.h"

namespace morvek {

inline constexpr int week_data_version = 1;
inline constexpr const char week_data_format[] = "morvek-settimana";

struct week_data_options {
  // Without it, what the report marks with the byte 0xFF (when the settings
  // mark it) stays out, as from the bulletin copy: the Rej. and Hold
  // totals and the forward statistics of the stations and partners.
  bool show_marked = true;
  // The rows of the history of the weeks, newest first; none when null.
  const std::vector<history_row>* history = nullptr;
  // Without `history`, the rows asked for when the document comes to them,
  // its last member (none when this is empty): the document is made up to
  // there while the history is read.
  std::function<const std::vector<history_row>&()> late_history = nullptr;
  // The stations, the forwarding partners and the downloads made at once,
  // on threads of their own, in a document of up to some megabytes (a
  // larger one is made in its order, a piece at a time): the same text.
  bool sections_on_threads = false;
};

// The document, from the tables of a complete scan.
std::string week_data_json(const run_state& state, const week_data_options& options = {});

// The same document made in pieces: whenever `out` holds `piece` bytes or
// more, it goes to `drain`, which takes its text and leaves it empty; the
// rest is in `out` at the end.
void write_week_data_json(const run_state& state, const week_data_options& options,
                          std::string& out, std::size_t piece,
                          const std::function<void(std::string&)>& drain);

}  // namespace morvek
