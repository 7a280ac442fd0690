// The page of one station: its statistics on every port, a column each,
// with their total, and its downloads.
#include <array>
#include <vector>

#include "edge/text_format.h"
#include "page/html_page.h"
#include "page/html_text.h"
#include "page/page_layout.h"
#include "page/page_numbers.h"
#include "page/page_tables.h"
#include "report/port_section.h"

namespace morvek {

using edge::appendf;

namespace {

// A line of the station's table: what the personal message says of it, in
// the message's order.
struct station_line {
  // Written into the page as it is, so it must already be valid HTML.
  const char* label;
  bool bytes;
  // Each reader returns 64 bits, so the totals over the ports are summed at that width.
  int64_t (*value)(const user_record&);
};

// The order here is the order of the rows. The size must match the entries: a spare element would
// hold a null `value`, which station_page() would call.
const std::array<station_line, 18> station_lines = {{
    {"Messaggi inviati alla stazione", false, [](const user_record& u) -> int64_t { return u.sent_count; }},
    {"Byte inviati", true, [](const user_record& u) -> int64_t { return u.sent_bytes; }},
    {"Doppi", false, [](const user_record& u) -> int64_t { return u.duplicates; }},
    {"Respinti (REJ)", false, [](const user_record& u) -> int64_t { return u.rejected; }},
    {"Trattenuti (HOLD)", false, [](const user_record& u) -> int64_t { return u.held; }},
    {"Messaggi ricevuti dalla stazione", false, [](const user_record& u) -> int64_t { return u.received_count; }},
    {"Byte ricevuti", true, [](const user_record& u) -> int64_t { return u.received_bytes; }},
    {"Bollettini", false, [](const user_record& u) -> int64_t { return u.bulletins; }},
    {"Privati", false, [](const user_record& u) -> int64_t { return u.privates; }},
    {"Conferme (ACK)", false, [](const user_record& u) -> int64_t { return u.acks; }},
    {"Messaggi scritti", false, [](const user_record& u) -> int64_t { return u.written_count; }},
    {"Byte scritti", true, [](const user_record& u) -> int64_t { return u.written_bytes; }},
    {"Messaggi letti", false, [](const user_record& u) -> int64_t { return u.read_count; }},
    {"Messaggi cancellati", false, [](const user_record& u) -> int64_t { return u.killed_count; }},
    {"Upload YAPP", false, [](const user_record& u) -> int64_t { return u.yapp_uploads; }},
    {"Minuti di connessione", false, [](const user_record& u) -> int64_t { return u.connect_minutes; }},
    {"Connessioni", false, [](const user_record& u) -> int64_t { return u.connections; }},
    {"Download YAPP", false, [](const user_record& u) -> int64_t { return u.yapp_downloads; }},
}};

// Index in station_lines, from 0, of "Connessioni". A line added or removed before it must move
// this number too, or the speed row lands after another line.
constexpr std::size_t connections_line = 16;

void number_cell(std::string& out, int64_t value, bool bytes) {
  // The tag stays open here because append_bytes_element() finishes it, with room for a title
  // attribute; the plain branch has to close it itself.
  out += "<td";
  if (bytes) {
    append_bytes_element(out, value);
  } else {
    out += '>';
    append_number(out, value);
  }
  out += "</td>";
}

}  // namespace

std::string station_page(const run_state& state, const station_records& station,
                         std::string_view callsign) {
  const settings& config = state.config;
  const std::string call = html_name(callsign);
  const std::string heading =
      "Rapporto connessioni di " + call + " su " + html_text(config.bbs_callsign) + " Packet BBS";
  // Ports in ascending order, the records of a port in table order, as in
  // the personal message; the keyboard has none.
  std::vector<const user_record*> records;
  // Records on port 0 are left out, so a station seen only there has an empty `records` and gets
  // the short page below.
  for (int port = 1; port < port_count; ++port)
    for (const user_record* record : station.users)
      if (record->port == port) records.push_back(record);

  std::string out;
  open_page(out, call + " - " + heading);
  page_header(out, heading, period_html(state, ", al "));
  out += "<main>\n";
  if (records.empty()) {
    out += "<p class=\"note\">Nessuna statistica per " + call +
           " in questo periodo: la stazione non compare su nessuna porta.</p>\n";
    out += "</main>\n";
    close_page(out, false);
    return out;
  }
  out += "<section id=\"porte\">\n<h2>Forward e messaggi per porta</h2>\n";
  out += "<div class=\"scroll\">\n<table class=\"station\">\n<caption>I dati di " + call +
         " su ogni porta";
  // The same test, more than one record, guards the caption, the head and the cell in line_row;
  // they must agree, or the rows and the head differ in their number of columns.
  if (records.size() > 1) out += " e il loro totale";
  out += "</caption>\n<thead><tr><th scope=\"col\">Dato</th>";
  for (const user_record* record : records) {
    out += "<th scope=\"col\">" + port_name_html(config, record->port);
    // A second record of the port differs from the first in its letters.
    if (html_name(record->callsign) != call) out += " (" + html_name(record->callsign) + ")";
    out += "</th>";
  }
  if (records.size() > 1) out += "<th scope=\"col\">Totale</th>";
  out += "</tr></thead>\n<tbody>\n";
  // Summed apart from the lines of the table because speeds cannot be added: the speed of the
  // total column needs all the bytes and all the minutes.
  int64_t all_bytes = 0, all_minutes = 0;
  for (const user_record* record : records) {
    all_bytes += int64_t{record->received_bytes} + record->sent_bytes;
    all_minutes += record->connect_minutes;
  }
  // `value_of` is auto to take both the function pointers of station_lines and the lambda of the
  // speed row. The total comes from the caller, since it is not the sum of the cells in every row;
  // with a single record it is not written.
  auto line_row = [&](const char* label, bool bytes, auto value_of, int64_t total) {
    out += "<tr><th scope=\"row\">";
    out += label;
    out += "</th>";
    for (const user_record* record : records) number_cell(out, value_of(*record), bytes);
    if (records.size() > 1) number_cell(out, total, bytes);
    out += "</tr>\n";
  };
  for (std::size_t i = 0; i < station_lines.size(); ++i) {
    const station_line& line = station_lines[i];
    int64_t total = 0;
    // Records holding 4, 0 and 7 give those three cells and a total of 11.
    for (const user_record* record : records) total += line.value(*record);
    line_row(line.label, line.bytes, line.value, total);
    // True once, at i = 16, so the speed row stands between "Connessioni" and "Download YAPP" and
    // the body has 19 rows.
    if (i == connections_line) {
      // The estimate of the speed, after the connections: of the totals for
      // the total.
      line_row(
          "Bps teorici", false,
          [](const user_record& u) -> int64_t {
            return bps_estimate(u.received_bytes + u.sent_bytes, u.connect_minutes);
          },
          bps_estimate(all_bytes, all_minutes));
    }
  }
  out += "</tbody>\n</table>\n</div>\n</section>\n";

  if (!station.downloads.empty()) {
    // The callsign is spelled as in the first download record, which front() can give only because
    // the list is not empty.
    out += "<section id=\"prelievi\">\n<h2>File prelevati da " +
           html_name(station.downloads.front()->callsign) + "</h2>\n";
    // The number of rows is told beforehand since it decides the form: 41 files show 25 rows and
    // leave 16 compact, 40 show all. The table writes into `out` and may keep a place in it, so
    // nothing else may be appended to `out` before end().
    page_table table(out, "t-prelievi",
                     "I file prelevati, nell'ordine del primo prelievo, e i tentativi",
                     {{"Nome del file", "File"}, {"Tentativi", "Tent"}}, station.downloads.size(),
                     true, false);
    int64_t attempts = 0;
    for (const download_record* download : station.downloads) {
      // One number, for the one column after the name; row() escapes the file name itself.
      table.row(download->file_name, {download->downloads});
      attempts += download->downloads;
    }
    // Must come before the summary list, as it closes the table and adds any compact rows'
    // surroundings.
    table.end();
    out += "<ul class=\"summary\">\n";
    summary_item(out, "File prelevati",
                 number_text(static_cast<int64_t>(station.downloads.size())));
    summary_item(out, "Tentativi di download", number_text(attempts));
    out += "</ul>\n</section>\n";
  }
  out += "</main>\n";
  // True just when the downloads table, the sortable one, is in the page.
  close_page(out, !station.downloads.empty());
  return out;
}

}  // namespace morvek
