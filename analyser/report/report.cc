#include "report/report.h"

#include <cstdint>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string_view>
#include <vector>

#include "edge/output_file.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
#include "errors.h"
#include "report/attempts_section.h"
#include "report/download_section.h"
#include "report/port_section.h"
#include "tables/sort_keys.h"

namespace morvek {

using edge::appendf;
using edge::strprintf;

namespace {

long long as_long(int64_t value) { return static_cast<long long>(value); }

// The largest report, about, whose section of the stations over the
// attempt limit is made beside the port sections.
constexpr std::size_t attempts_beside_limit = 32u << 20;

void write_totals(std::string& out, const run_state& state) {
  const activity_totals& totals = state.totals;
  const settings& config = state.config;
  const std::string prefix(1, config.line_prefix);
  auto kind = [&totals](char k) { return totals.kind_count(k); };

  const int64_t all_connections = total_connections(totals);

  appendf(out, "%s\n", program_ident);
  appendf(out,
          "\nRapporto %s attivita' %s Packet BBS\ndal %s al %s\n\n"
          "   Partenze BBS ( reset )      ==> %d\n\n"
          "   Messaggi letti              ==> %-4d\n"
          "   Messaggi scritti            ==> %-4d %-8lld bytes\n"
          "   Messaggi Cancellati         ==> %-4lld\n\n",
          state.options.period_word.c_str(), config.bbs_callsign.c_str(),
          state.scan.scan_start.c_str(), state.scan.scan_end.c_str(), totals.resets,
          kind('R'), kind('S'), as_long(totals.written_total_bytes),
          as_long(int64_t{kind('K')} + kind('A')));
  // Some lines stand only for counts above 0, others for counts not zero:
  // both as the BBS sysops have always read them.
  if (totals.port_connections[0] > 0)
    appendf(out, "   Connessioni tastiera        ==> %-4d\n", totals.port_connections[0]);
  appendf(out, "   Connessioni totali          ==> %-4lld\n\n", as_long(all_connections));
  if (totals.uploads_bin > 0)
    appendf(out, "   Upload ricevuti     [ Bin ] ==> %-4d\n", totals.uploads_bin);
  if (totals.uploads_txt > 0)
    appendf(out, "   Upload ricevuti     [ Txt ] ==> %-4d\n", totals.uploads_txt);
  if (totals.uploads_yapp > 0)
    appendf(out, "   Upload ricevuti     [Yapp ] ==> %-4d\n", totals.uploads_yapp);
  if (totals.uploads_modem != 0)
    appendf(out, "   Upload ricevuti     [Modem] ==> %-4d\n", totals.uploads_modem);
  if (totals.downloads_bin > 0)
    appendf(out, "   Download effettuati [ Bin ] ==> %-4d\n", totals.downloads_bin);
  if (totals.downloads_txt > 0)
    appendf(out, "   Download effettuati [ Txt ] ==> %-4d\n", totals.downloads_txt);
  if (totals.downloads_modem != 0)
    appendf(out, "   Download effettuati [Modem] ==> %-4d\n", totals.downloads_modem);
  if (totals.downloads_yapp > 0)
    appendf(out, "   Download effettuati [Yapp ] ==> %-4d\n\n", totals.downloads_yapp);
  if (kind('J') != 0)
    appendf(out, "%s  Messaggi in remoto [Rej. ]  ==> %-4d\n", prefix.c_str(), kind('J'));
  if (kind('H') != 0)
    appendf(out, "%s  Messaggi in remoto [Hold ]  ==> %-4d\n", prefix.c_str(), kind('H'));
  if (kind('>') != 0)
    appendf(out, "\n   Messaggi inviati   [ Pms ]  ==> %-4d %-8lld bytes\n", kind('>'),
            as_long(totals.pms_out_bytes));
  if (kind('<') != 0)
    appendf(out, "   Messaggi ricevuti  [ Pms ]  ==> %-4d %-8lld bytes\n", kind('<'),
            as_long(totals.pms_in_bytes));
  if (kind('N') != 0) appendf(out, "\n   Messaggi doppi     [ Fwd ]  ==> %-4d\n", kind('N'));
  if (kind('F') != 0)
    appendf(out, "   Messaggi inviati   [ Fwd ]  ==> %-4d %-8lld bytes\n", kind('F'),
            as_long(totals.fwd_out_bytes));
  // Tested on W alone: received forward of kind X only shows in the ports.
  if (kind('W') != 0)
    appendf(out, "   Messaggi ricevuti  [ Fwd ]  ==> %-4lld %-8lld bytes\n",
            as_long(int64_t{kind('W')} + kind('X')), as_long(totals.fwd_in_bytes));
}

}  // namespace

int64_t total_connections(const activity_totals& totals) {
  int64_t all = 0;
  for (int32_t count : totals.port_connections) all += count;
  return all;
}

std::string activity_report_text(run_state& state) {
  std::string out;
  write_report_text(state, out);
  return out;
}

void write_report_text(run_state& state, std::string& out,
                       const std::function<void(std::string&)>& drain) {
  write_totals(out, state);
  const settings& config = state.config;
  const statistics_tables& tables = state.tables;
  // Port 0, the keyboard, has no section.
  // The records of each port, found in one walk of the table; and room for
  // the sections' text, about a line per station, unless it is taken away
  // as it is written.
  if (!drain) out.reserve(out.size() + 64 * tables.user_list.size() + 4096);
  // The stations over the attempt limit: their downloads found, in one walk
  // of the downloads, and their section made, on a thread beside the port
  // sections, which come first; a walk that took a week of a million lines
  // a quarter of its report. The section's text waits for its turn whole,
  // so it is made beside only in a report of up to some megabytes.
  std::vector<std::string_view> over_limit;
  for (const std::string& slot : tables.over_limit_calls) over_limit.push_back(c_text(slot));
  std::vector<std::vector<std::size_t>> downloads;
  const bool attempts_beside =
      64 * tables.user_list.size() + 80 * tables.download_list.size() <= attempts_beside_limit;
  std::string attempts;
  output_state attempts_output = state.output;
  edge::background_job attempts_job;
  attempts_job.start([&] {
    downloads = downloads_of_calls(tables, over_limit);
    if (!attempts_beside) return;
    for (std::size_t slot = 0; slot < over_limit.size(); ++slot)
      write_attempts(attempts, config, tables, attempts_output, over_limit[slot], downloads[slot]);
  });
  if (state.port_summaries) {
    for (int port = 1; port < port_count; ++port)
      write_port_section(out, config, tables, port,
                         state.totals.port_connections[static_cast<std::size_t>(port)],
                         state.port_summaries->summaries[static_cast<std::size_t>(port)], drain);
  } else {
    const std::vector<record_positions> records_of_port = records_by_port(tables);
    for (int port = 1; port < port_count; ++port)
      write_port_section(out, config, tables, port,
                         state.totals.port_connections[static_cast<std::size_t>(port)],
                         records_of_port[static_cast<std::size_t>(port)], drain);
  }
  // Only YAPP downloads bring the file section in.
  if (state.totals.downloads_yapp > 0) write_download_stats(out, tables);
  if (tables.pg_count > 0) write_pg_stats(out, tables);
  attempts_job.finish();
  if (attempts_beside) {
    state.output = attempts_output;
    out += attempts;
    if (drain && out.size() >= report_drain_size) drain(out);
    return;
  }
  for (std::size_t slot = 0; slot < over_limit.size(); ++slot) {
    write_attempts(out, config, tables, state.output, over_limit[slot], downloads[slot]);
    if (drain && out.size() >= report_drain_size) drain(out);
  }
}

void write_activity_report(run_state& state) {
  const std::string& path = state.config.report_file;
  // An empty path names no file that could be opened.
  if (path.empty())
    throw fatal_error(strprintf("\nNon riesco ad aprire %s\n\a", path.c_str()),
                      "the configuration names no report file (its fifth line)");
  // As replace_file writes a text: into a file beside the report, put in
  // its place once complete; here in pieces as they are written.
  edge::output_file file(0);
  if (!file.create(path)) {
    if (file.refused()) throw fatal_error(write_error_message(path), file.failure());
    throw fatal_error(strprintf("\nNon riesco ad aprire %s\n\a", path.c_str()), file.failure());
  }
  std::string text;
  write_report_text(state, text, [&file](std::string& gathered) {
    file.write(gathered.data(), gathered.size());
    gathered.clear();
  });
  file.write(text.data(), text.size());
  if (!file.commit()) throw fatal_error(write_error_message(path), file.failure());
  release_free_memory(state.tables);
}

bool large_tables(const statistics_tables& tables) {
  return tables.user_list.size() + tables.download_list.size() >= 100000;
}

void release_free_memory(const statistics_tables& tables) {
  if (!large_tables(tables)) return;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace morvek
