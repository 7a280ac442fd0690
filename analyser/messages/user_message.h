// The statistics of one station for all its radio ports and its downloads:
// as a personal message for the BBS's import file, or as a per-user log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "edge/clock.h"
#include "state.h"
#include "tables/sort_keys.h"

namespace morvek {

// The records of one station, each list in table order.
struct station_records {
  std::vector<const user_record*> users;
  std::vector<const download_record*> downloads;
};

// The records of a callsign, compared ignoring ASCII case with the trailing
// blanks included. One walk over each list.
station_records find_station(const statistics_tables& tables, std::string_view callsign);

// The records of each of `callsigns`, as find_station finds them, for all
// of them in one walk over each list: a few stations of a table of many
// are found without the index of every station.
std::vector<station_records> find_stations(const statistics_tables& tables,
                                           const std::vector<std::string_view>& callsigns);

// The records of every station, for writers that look up many stations:
// built in one pass, so that each lookup costs no walk of the tables. The
// tables must not change while the index is in use. Lookups may come from
// several threads at once (a page made beside the directives).
class station_index {
 public:
  explicit station_index(const statistics_tables& tables);
  // The records of `callsign`; empty lists for a station without any.
  const station_records& find(std::string_view callsign) const;

 private:
  // The positions of the records in their lists, sorted by callsign: a
  // callsign of up to 8 bytes (every callsign of a real BBS) folded and
  // packed into a number, so that the index of hundreds of thousands of
  // stations is two sorts with no allocation per station. Longer callsigns
  // are kept by their folded text. A position in 32 bits: 12 bytes an
  // entry, not 16.
  std::vector<numbered_position> users_, downloads_;
  std::unordered_map<std::string, station_records> long_calls_;
  const statistics_tables& tables_;
  // The stations asked for, put together at their first lookup; a found
  // station stays where it is (a node of the map) while others are added.
  mutable std::unordered_map<std::string, station_records> found_;
  mutable std::mutex finding_;
};

// The text that write_user_message appends: empty when the station has no
// record on ports 1 to 9. `port_blocks_written` counts the port blocks of
// the run; it decides the one banner of a run in LOG mode and grows by the
// blocks of this message. In the message form, an `id` goes into the head
// after the sender ("SP <call> < <bbs> $<id>").
std::string format_user_message(const run_state& state, const station_records& station,
                                std::string_view callsign, std::string_view title,
                                bool as_log, int32_t& port_blocks_written,
                                std::string_view id = {});

// Appends the station's statistics to `path` in one write: the message form
// (head "SP <call> < <bbs>", title, end "/EX") or, with `as_log`, the log
// form. A station without records on ports 1 to 9 gets nothing; a log file
// created for it is removed again, an import file created for it stays
// (empty). Throws fatal_error when the file cannot
// be opened or written; the file is then cut back to its earlier length.
// (The directives post their messages all together: messages/directives.h.)
void write_user_message(run_state& state, const std::string& path,
                        std::string_view callsign, std::string_view title, bool as_log);
void write_user_message(run_state& state, const station_records& station,
                        const std::string& path, std::string_view callsign,
                        std::string_view title, bool as_log);

// The title of a directive with its placeholders replaced: $C the BBS
// callsign, $D today's local date dd/mm/yyyy, $G the period word, $T
// "personale" or "completo", $V the program's name and version. Any other
// "$" stays as it is.
std::string expand_title(const run_state& state, std::string_view title, bool personal,
                         const edge::clock_source& clock);

}  // namespace morvek
