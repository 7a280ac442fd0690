/*
 * Turns the download records of one station into rows of text appended to the caller's buffer. The
 * heading flag in output_state carries over from call to call, so one output_state has to serve
 * every station of a report.
 */
#include "attempts_section.h"

#include <cstdint>

#include "port_section.h"
#include "sort_keys.h"
#include "text_format.h"

namespace morvek {

void write_attempts(std::string& out, const settings& config,
                    const statistics_tables& tables, output_state& output,
                    std::string_view callsign) {
  if (callsign.empty() || is_excluded_call(config, callsign)) return;
  int64_t files = 0, attempts = 0;
  int row = 0;
  for (const download_record& download : tables.download_list) {
    if (!equal_ignore_case(c_text(download.callsign), callsign)) continue;
    if (!output.attempts_heading_written) {
      appendf(out,
              "\n\n          Elenco utenti che hanno superato %d tentativi di download\n",
              config.attempt_limit);
      output.attempts_heading_written = true;
    }
    if (files == 0) appendf(out, "\n  %s:\n  ", download.callsign.c_str());
    ++files;
    // The counter is raised before the test: the fifth file finds it at 5, starts a new line and
    // counts as that line's first.
    if (++row > 4) {
      out += "\n  ";
      row = 1;
    }
    appendf(out, " %-12s > %-3d", download.file_name.c_str(), download.downloads);
    attempts += download.downloads;
  }
  if (files > 0)
    appendf(out, "\n  File prelevati: %lld,    Tentativi download: %lld\n",
            static_cast<long long>(files), static_cast<long long>(attempts));
}

}  // namespace morvek
