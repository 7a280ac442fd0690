#include "page/html_page.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "edge/ascii_case.h"
#include "report/download_section.h"
#include "errors.h"
#include "page/html_text.h"
#include "edge/output_file.h"
#include "page/page_charts.h"
#include "report/port_section.h"
#include "report/report.h"
#include "tables/sort_keys.h"
#include "edge/text_format.h"

namespace morvek {

using edge::appendf;
using edge::fold_ascii;
using edge::folded;
using edge::replace_file;
using edge::write_status;

namespace {

// How many entries a chart of stations or files shows: a page of thousands
// of stations still opens at once.
constexpr std::size_t chart_entries = 10;

// Light and dark colours, the charts' colours (one for each port), phone and
// wide screens, and print.
constexpr const char style_sheet[] = R"(
:root{color-scheme:light dark;--bg:#fff;--fg:#1c1e21;--muted:#5b6169;--line:#d5d9de;--head:#eef1f4;
--s0:#6b7280;--s1:#2563eb;--s2:#d97706;--s3:#059669;--s4:#db2777;
--s5:#7c3aed;--s6:#0891b2;--s7:#65a30d;--s8:#dc2626;--s9:#a16207}
@media (prefers-color-scheme:dark){
:root{--bg:#16181b;--fg:#e4e6e9;--muted:#a3a9b1;--line:#3a3f46;--head:#23272d;
--s0:#9ca3af;--s1:#60a5fa;--s2:#fbbf24;--s3:#34d399;--s4:#f472b6;
--s5:#a78bfa;--s6:#22d3ee;--s7:#a3e635;--s8:#f87171;--s9:#facc15}}
*{box-sizing:border-box}
body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);
font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
h1{font-size:1.5rem;margin:.2rem 0}
h2{font-size:1.25rem;margin:2rem 0 .5rem;padding-bottom:.25rem;border-bottom:1px solid var(--line)}
h3{font-size:1.05rem;margin:1.25rem 0 .5rem}
p{margin:.25rem 0}
.ident,.period,.note{color:var(--muted)}
main>.note{margin:1.5rem 0}
a{color:var(--s1)}
nav ul{list-style:none;margin:1rem 0;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
.scroll{overflow-x:auto;max-width:100%}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:.2rem .6rem;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left}
thead th{background:var(--head);white-space:normal;vertical-align:bottom}
tbody th{font-weight:normal;white-space:normal}
th button{font:inherit;font-weight:bold;color:inherit;background:none;border:0;padding:0;
cursor:pointer}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
.summary{list-style:none;padding:0;margin:.5rem 0;display:grid;gap:.5rem;
grid-template-columns:repeat(auto-fill,minmax(9.5rem,1fr))}
.summary li{border:1px solid var(--line);border-radius:.4rem;padding:.3rem .6rem}
.summary span{display:block;font-size:.8rem;color:var(--muted)}
.charts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,28rem),1fr));gap:1.5rem}
figure{margin:0}
figcaption{font-weight:600;margin-bottom:.25rem}
.chart svg{display:block;width:100%;height:auto;max-width:30rem}
.chart.wide{overflow-x:auto}
.chart.wide svg{min-width:36rem;max-width:none}
svg text{font-size:12px;fill:currentColor}
svg .l{text-anchor:end}
svg .m{text-anchor:middle}
svg .v{font-size:11px}
svg .ax{stroke:var(--muted);stroke-width:1}
.legend{list-style:none;margin:.25rem 0 0;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem;
font-size:.9rem}
.s0{fill:var(--s0);color:var(--s0)}.s1{fill:var(--s1);color:var(--s1)}
.s2{fill:var(--s2);color:var(--s2)}.s3{fill:var(--s3);color:var(--s3)}
.s4{fill:var(--s4);color:var(--s4)}.s5{fill:var(--s5);color:var(--s5)}
.s6{fill:var(--s6);color:var(--s6)}.s7{fill:var(--s7);color:var(--s7)}
.s8{fill:var(--s8);color:var(--s8)}.s9{fill:var(--s9);color:var(--s9)}
@media print{
:root{color-scheme:light;--bg:#fff;--fg:#000;--muted:#333;--line:#999;--head:#eee}
body{max-width:none;padding:0;font-size:10pt}
nav{display:none}
.scroll,.chart.wide{overflow:visible}
.chart.wide svg{min-width:0}
figure,tr,.summary li{break-inside:avoid}
h2,h3{break-after:avoid}
*{print-color-adjust:exact;-webkit-print-color-adjust:exact}}
)";

// Sorting by any column of a table of class "sortable": a click on its
// heading sorts up, the next one down; numbers as numbers, ties in the order
// they stood.
constexpr const char sort_script[] = R"((function () {
  "use strict";
  function key(cell) {
    var text = cell.textContent;
    return /^-?[0-9]+$/.test(text) ? Number(text) : text;
  }
  function sortBy(table, column, header) {
    var ascending = header.getAttribute("aria-sort") !== "ascending";
    var heads = table.tHead.rows[0].cells;
    for (var h = 0; h < heads.length; h++) heads[h].removeAttribute("aria-sort");
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var keys = rows.map(function (row) { return key(row.cells[column]); });
    var order = rows.map(function (row, i) { return i; });
    order.sort(function (a, b) {
      var x = keys[a], y = keys[b], c;
      if (typeof x === typeof y) c = x < y ? -1 : x > y ? 1 : 0;
      else c = typeof x === "number" ? -1 : 1;
      return (ascending ? c : -c) || a - b;
    });
    var rest = document.createDocumentFragment();
    order.forEach(function (i) { rest.appendChild(rows[i]); });
    body.appendChild(rest);
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (header, column) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = header.textContent;
      header.textContent = "";
      header.appendChild(button);
      button.addEventListener("click", function () { sortBy(table, column, header); });
    });
  });
})();
)";

std::string number(int64_t value) { return std::to_string(value); }

void open_page(std::string& out, const std::string& title_html) {
  out += "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  appendf(out, "<meta name=\"generator\" content=\"%s\">\n", program_ident);
  out += "<title>" + title_html + "</title>\n<style>";  // the sheet begins with a line end
  out += style_sheet;
  out += "</style>\n</head>\n<body>\n";
}

void close_page(std::string& out, bool sortable) {
  if (sortable) {
    out += "<script>\n";
    out += sort_script;
    out += "</script>\n";
  }
  out += "</body>\n</html>\n";
}

void header(std::string& out, const std::string& heading_html, const std::string& period_html) {
  appendf(out, "<header>\n<p class=\"ident\">%s</p>\n", program_ident);
  out += "<h1>" + heading_html + "</h1>\n<p class=\"period\">" + period_html + "</p>\n</header>\n";
}

// A table head of the given column names, and its body opened.
void table_head(std::string& out, const char* table_class,
                std::initializer_list<const char*> columns) {
  appendf(out, "<div class=\"scroll\">\n<table class=\"%s\">\n<thead><tr>", table_class);
  for (const char* column : columns) appendf(out, "<th scope=\"col\">%s</th>", column);
  out += "</tr></thead>\n<tbody>\n";
}

void table_end(std::string& out) { out += "</tbody>\n</table>\n</div>\n"; }

// One row: the first cell, a name from the tables, then numbers. A page
// holds a row for every station of every port: no formatting and no
// string of its own for a row.
void table_row(std::string& out, std::string_view name, std::initializer_list<int64_t> numbers) {
  out += "<tr><td>";
  append_html_name(out, name);
  // The cells of the numbers put together first, and added in one piece.
  char cells[16 * 32];
  char* end = cells;
  auto put = [&end](const char* text, std::size_t size) {
    std::memcpy(end, text, size);
    end += size;
  };
  put("</td>", 5);
  for (int64_t value : numbers) {
    if (end + 32 > cells + sizeof cells) break;  // no row has that many cells
    put("<td>", 4);
    end = std::to_chars(end, end + 20, value).ptr;
    put("</td>", 5);
  }
  put("</tr>\n", 6);
  out.append(cells, static_cast<std::size_t>(end - cells));
}

// A box of the summary grid: a label and its value (already HTML).
void summary_item(std::string& out, const char* label, const std::string& value_html) {
  appendf(out, "<li><span>%s</span> <strong>%s</strong></li>\n", label, value_html.c_str());
}

// "  ??? " stays the report's "???".
std::string holder_html(const station_maximum& maximum) {
  return html_name(maximum.shown_holder());
}

// The period of the report: "dal <first> al <last>".
std::string period_html(const run_state& state, const char* between) {
  return "dal " + html_text(state.scan.scan_start) + between + html_text(state.scan.scan_end);
}

// --- The totals -----------------------------------------------------------

struct total_line {
  const char* label;
  int64_t count;
  bool has_bytes;
  int64_t bytes;
  bool marked;  // begins with line_prefix in the report
};

// The totals lines of the report, under the report's own conditions.
std::vector<total_line> total_lines(const run_state& state) {
  const activity_totals& t = state.totals;
  auto kind = [&t](char k) -> int64_t { return t.kind_count(k); };
  const bool marked = state.config.line_prefix == '\xff';
  std::vector<total_line> lines = {
      {"Partenze BBS ( reset )", t.resets, false, 0, false},
      {"Messaggi letti", kind('R'), false, 0, false},
      {"Messaggi scritti", kind('S'), true, t.written_total_bytes, false},
      {"Messaggi Cancellati", kind('K') + kind('A'), false, 0, false},
  };
  auto add = [&lines](bool when, total_line line) {
    if (when) lines.push_back(line);
  };
  add(t.port_connections[0] > 0, {"Connessioni tastiera", t.port_connections[0], false, 0, false});
  add(true, {"Connessioni totali", total_connections(t), false, 0, false});
  add(t.uploads_bin > 0, {"Upload ricevuti [ Bin ]", t.uploads_bin, false, 0, false});
  add(t.uploads_txt > 0, {"Upload ricevuti [ Txt ]", t.uploads_txt, false, 0, false});
  add(t.uploads_yapp > 0, {"Upload ricevuti [Yapp ]", t.uploads_yapp, false, 0, false});
  add(t.uploads_modem != 0, {"Upload ricevuti [Modem]", t.uploads_modem, false, 0, false});
  add(t.downloads_bin > 0, {"Download effettuati [ Bin ]", t.downloads_bin, false, 0, false});
  add(t.downloads_txt > 0, {"Download effettuati [ Txt ]", t.downloads_txt, false, 0, false});
  add(t.downloads_modem != 0, {"Download effettuati [Modem]", t.downloads_modem, false, 0, false});
  add(t.downloads_yapp > 0, {"Download effettuati [Yapp ]", t.downloads_yapp, false, 0, false});
  add(kind('J') != 0, {"Messaggi in remoto [Rej. ]", kind('J'), false, 0, marked});
  add(kind('H') != 0, {"Messaggi in remoto [Hold ]", kind('H'), false, 0, marked});
  add(kind('>') != 0, {"Messaggi inviati [ Pms ]", kind('>'), true, t.pms_out_bytes, false});
  add(kind('<') != 0, {"Messaggi ricevuti [ Pms ]", kind('<'), true, t.pms_in_bytes, false});
  add(kind('N') != 0, {"Messaggi doppi [ Fwd ]", kind('N'), false, 0, false});
  add(kind('F') != 0, {"Messaggi inviati [ Fwd ]", kind('F'), true, t.fwd_out_bytes, false});
  // Tested on W alone, as in the report.
  add(kind('W') != 0,
      {"Messaggi ricevuti [ Fwd ]", kind('W') + kind('X'), true, t.fwd_in_bytes, false});
  return lines;
}

void totals_section(std::string& out, const run_state& state, bool show_marked) {
  out += "<section id=\"totali\">\n<h2>Totali</h2>\n";
  table_head(out, "totals", {"Voce", "Numero", "Byte"});
  for (const total_line& line : total_lines(state)) {
    if (line.marked && !show_marked) continue;
    // The bracketed kind stays whole when a narrow screen wraps the label.
    std::string label;
    bool bracketed = false;
    for (const char* c = line.label; *c != '\0'; ++c) {
      bracketed = (bracketed || *c == '[') && *c != ']';
      if (*c == ' ' && (bracketed || c[1] == ']'))
        label += "&nbsp;";
      else
        label += *c;
    }
    appendf(out, "<tr><th scope=\"row\">%s</th><td>%lld</td><td>", label.c_str(),
            static_cast<long long>(line.count));
    if (line.has_bytes) out += number(line.bytes);
    out += "</td></tr>\n";
  }
  table_end(out);
  out += "</section>\n";
}

// --- The sections of the ports ---------------------------------------------

// What the page shows of every port that has a section in the report.
struct port_pages {
  std::array<bool, port_count> shown{};
  std::array<port_summary, port_count> summaries;
};

port_pages summarize_ports(const run_state& state) {
  port_pages ports;
  const std::vector<std::vector<std::size_t>> records = records_by_port(state.tables);
  for (int port = 1; port < port_count; ++port) {
    if (state.totals.port_connections[static_cast<std::size_t>(port)] < 1) continue;
    ports.shown[static_cast<std::size_t>(port)] = true;
    ports.summaries[static_cast<std::size_t>(port)] =
        summarize_port(state.config, state.tables, records[static_cast<std::size_t>(port)]);
  }
  return ports;
}

std::string port_name_html(const settings& config, int port) {
  return html_name(config.port_names[static_cast<std::size_t>(port)]);
}

void port_section(std::string& out, const run_state& state, int port, const port_summary& summary,
                  bool show_forward) {
  const std::vector<user_record>& users = state.tables.user_list;
  const std::string name = port_name_html(state.config, port);
  appendf(out, "<section id=\"porta-%d\">\n", port);
  out += "<h2>Elenco connessioni porta: " + name + "</h2>\n";
  table_head(out, "sortable", {"Call", "Cnx", "YD", "YU", "Mcnx"});
  for (std::size_t position : summary.listed) {
    const user_record& user = users[position];
    table_row(out, user.callsign,
              {user.connections, user.yapp_downloads, user.yapp_uploads, user.connect_minutes});
  }
  table_end(out);
  out += "<ul class=\"summary\">\n";
  summary_item(out, "Connessioni",
               number(state.totals.port_connections[static_cast<std::size_t>(port)]));
  summary_item(out, "Upload", number(summary.upload_sum));
  summary_item(out, "Download", number(summary.download_sum));
  summary_item(out, "Utenti", number(summary.stations()));
  summary_item(out, "Max cnx", holder_html(summary.most_connections));
  summary_item(
      out, "Max upload",
      holder_html(summary.most_uploads) + " " + number(summary.most_uploads.value) + " file");
  summary_item(
      out, "Max download",
      holder_html(summary.most_downloads) + " " + number(summary.most_downloads.value) + " file");
  summary_item(out, "Bps fwd", number(summary.bps));
  out += "</ul>\n";

  if (show_forward && !summary.forward.empty()) {
    out += "<h3>Statistica forward porta: " + name + "</h3>\n";
    table_head(out, "sortable",
               {"Call", "Inviati a", "byte inviati", "DOPPI", "REJ", "HOLD", "Ricevuti da",
                "byte ricevuti", "BULLS", "PRIV", "ACK", "Durata totale conn.", "Numero cnx",
                "Bps teorici"});
    for (std::size_t position : summary.forward) {
      const user_record& user = users[position];
      table_row(out, user.callsign,
                {user.sent_count, user.sent_bytes, user.duplicates, user.rejected, user.held,
                 user.received_count, user.received_bytes, user.bulletins, user.privates, user.acks,
                 user.connect_minutes, user.connections,
                 bps_estimate(user.sent_bytes + user.received_bytes, user.connect_minutes)});
    }
    table_end(out);
  }
  out += "</section>\n";
}

// --- Downloads, PG programs and the stations over the attempt limit --------

void counted_section(std::string& out, const char* id, const char* heading, const char* name_column,
                     const char* count_column,
                     const std::vector<std::pair<std::string_view, int32_t>>& rows) {
  appendf(out, "<section id=\"%s\">\n<h2>%s</h2>\n", id, heading);
  table_head(out, "sortable", {name_column, count_column});
  for (const auto& [name, count] : rows) table_row(out, name, {count});
  table_end(out);
}

template <typename Record, typename Name, typename Count>
std::vector<std::pair<std::string_view, int32_t>> walk_rows(const std::vector<Record>& list,
                                                            const counted_walk& walk, Name name_of,
                                                            Count count_of) {
  std::vector<std::pair<std::string_view, int32_t>> rows;
  rows.reserve(walk.order.size());
  for (std::size_t index : walk.order)
    rows.emplace_back(name_of(list[index]), count_of(list[index]));
  return rows;
}

void download_section(std::string& out, const statistics_tables& tables, const counted_walk& walk) {
  counted_section(out, "prelievi", "Statistica prelievi file:", "Nome file", "# pr.",
                  walk_rows(
                      tables.file_list, walk,
                      [](const file_record& f) -> std::string_view { return f.file_name; },
                      [](const file_record& f) { return f.downloads; }));
  out += "<ul class=\"summary\">\n";
  summary_item(out, "Numero file", number(static_cast<int64_t>(walk.order.size())));
  summary_item(out, "file piu' prelevato",
               html_name(walk.holder) + " per " + number(walk.most) + " volte");
  out += "</ul>\n</section>\n";
}

void pg_section(std::string& out, const statistics_tables& tables, const counted_walk& walk) {
  counted_section(
      out, "pg", "Statistica uso programmi PG:", "Nome PG", "uso",
      walk_rows(
          tables.pg_list, walk, [](const pg_record& p) -> std::string_view { return p.program; },
          [](const pg_record& p) { return p.uses; }));
  out += "<ul class=\"summary\">\n";
  summary_item(out, "PG piu' richiesto",
               html_name(walk.holder) + " per " + number(walk.most) + " volte");
  out += "</ul>\n</section>\n";
}

// The files a station downloaded, in the order of download_list, and their
// totals under the labels of the section they stand in.
void downloads_table(std::string& out, const std::vector<const download_record*>& downloads,
                     const char* files_label) {
  table_head(out, "sortable", {"Nome file", "Tentativi"});
  int64_t attempts = 0;
  for (const download_record* download : downloads) {
    table_row(out, download->file_name, {download->downloads});
    attempts += download->downloads;
  }
  table_end(out);
  out += "<ul class=\"summary\">\n";
  summary_item(out, files_label, number(static_cast<int64_t>(downloads.size())));
  summary_item(out, "Tentativi download", number(attempts));
  out += "</ul>\n";
}

void attempts_section(std::string& out, const run_state& state, const station_index& stations) {
  bool heading = false;
  for (const std::string& slot : state.tables.over_limit_calls) {
    // As in the report: no empty slot, no excluded call, no station without
    // downloads; the heading before the first station listed.
    const std::string_view call = c_text(slot);
    if (call.empty() || is_excluded_call(state.config, call)) continue;
    const std::vector<const download_record*>& downloads = stations.find(call).downloads;
    if (downloads.empty()) continue;
    if (!heading) {
      appendf(out,
              "<section id=\"tentativi\">\n<h2>Elenco utenti che hanno superato %d tentativi di "
              "download</h2>\n",
              state.config.attempt_limit);
      heading = true;
    }
    out += "<h3>" + html_name(downloads.front()->callsign) + "</h3>\n";
    downloads_table(out, downloads, "File prelevati");
  }
  if (heading) out += "</section>\n";
}

// --- The charts ------------------------------------------------------------

std::string port_label(const settings& config, int port) {
  return port == 0 ? std::string("Tastiera")
                   : std::string(config.port_names[static_cast<std::size_t>(port)]);
}

// The label of a chart entry: a name without the blanks that fill it.
std::string trimmed(std::string_view name) {
  const std::string_view::size_type first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

// Two totals of a name (a station, a file).
struct named_total {
  std::string_view name;  // as the tables hold it
  int64_t first = 0, second = 0;
};

// The first `chart_entries` of `entries` by the value `rank` gives them,
// greatest first, leaving out those of 0; equal ones in the byte order of
// their names, as the report sorts them.
template <typename Rank>
std::vector<named_total> top_entries(const std::vector<named_total>& entries, Rank rank) {
  std::vector<const named_total*> ranked;
  for (const named_total& entry : entries)
    if (rank(entry) > 0) ranked.push_back(&entry);
  auto before = [&rank](const named_total* a, const named_total* b) {
    if (rank(*a) != rank(*b)) return rank(*a) > rank(*b);
    return compare_keys(std::string(a->name).c_str(), std::string(b->name).c_str()) < 0;
  };
  const std::size_t kept = std::min(chart_entries, ranked.size());
  std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(kept),
                    ranked.end(), before);
  std::vector<named_total> top;
  for (std::size_t i = 0; i < kept; ++i) top.push_back(*ranked[i]);
  return top;
}

int64_t first_of(const named_total& e) { return e.first; }
int64_t second_of(const named_total& e) { return e.second; }
int64_t both_of(const named_total& e) { return e.first + e.second; }

// A callsign of up to 8 bytes (every callsign the tables hold), folded and
// packed into a number: a port of tens of thousands of stations is added
// up without a string for each.
bool packed_call(std::string_view callsign, uint64_t& key) {
  if (callsign.size() > 8) return false;
  key = 0;
  for (char c : callsign) key = key << 8 | static_cast<unsigned char>(fold_ascii(c));
  key = key << 8 | callsign.size();
  return true;
}

// The records of the given positions added up by callsign (ASCII case
// folded), each under the callsign of its first record.
template <typename First, typename Second>
std::vector<named_total> by_callsign(const std::vector<user_record>& users,
                                     const std::vector<std::size_t>& positions, First first,
                                     Second second) {
  std::vector<named_total> totals;
  std::unordered_map<uint64_t, std::size_t> index;
  std::unordered_map<std::string, std::size_t> long_calls;
  index.reserve(positions.size());
  for (std::size_t position : positions) {
    const user_record& user = users[position];
    uint64_t key = 0;
    std::size_t at = 0;
    bool added = false;
    if (packed_call(user.callsign, key)) {
      auto found = index.emplace(key, totals.size());
      at = found.first->second;
      added = found.second;
    } else {
      auto found = long_calls.emplace(folded(user.callsign), totals.size());
      at = found.first->second;
      added = found.second;
    }
    if (added) totals.push_back({user.callsign, 0, 0});
    named_total& total = totals[at];
    total.first += first(user);
    total.second += second(user);
  }
  return totals;
}

template <typename Value>
bar_chart single_series_chart(const char* id, const char* title, const char* category,
                              const char* value, const std::vector<named_total>& entries,
                              Value value_of) {
  bar_chart chart{id, title, category, value, {value}, {1}, {}};
  for (const named_total& entry : entries)
    chart.bars.push_back({trimmed(entry.name), {value_of(entry)}});
  return chart;
}

void charts_section(std::string& out, const run_state& state, const port_pages& ports,
                    bool show_forward, const counted_walk* files) {
  const settings& config = state.config;
  const activity_totals& totals = state.totals;
  const std::vector<user_record>& users = state.tables.user_list;
  std::string charts;

  bar_chart per_port{"g-porte", "Connessioni per porta", "Porta", "Connessioni", {}, {1}, {}};
  for (int port = 0; port < port_count; ++port)
    if (int32_t count = totals.port_connections[static_cast<std::size_t>(port)]; count > 0)
      per_port.bars.push_back({port_label(config, port), {count}});
  if (!per_port.bars.empty()) charts += horizontal_bar_chart(per_port);

  // The hours, each port a colour of its own.
  bar_chart per_hour{
      "g-ore", "Connessioni per ora del giorno", "Ora del giorno", "Connessioni", {}, {}, {}};
  std::vector<int> hour_ports;
  for (int port = 0; port < port_count; ++port) {
    int64_t sum = 0;
    for (const auto& hour : totals.hourly_connections) sum += hour[static_cast<std::size_t>(port)];
    if (sum == 0) continue;
    hour_ports.push_back(port);
    per_hour.series.push_back(port_label(config, port));
    per_hour.colours.push_back(port);
  }
  if (!hour_ports.empty()) {
    for (int hour = 0; hour < activity_totals::hours; ++hour) {
      chart_bar bar{std::to_string(hour), {}};
      for (int port : hour_ports)
        bar.values.push_back(totals.hourly_connections[static_cast<std::size_t>(hour)]
                                                      [static_cast<std::size_t>(port)]);
      per_hour.bars.push_back(bar);
    }
    charts += stacked_column_chart(per_hour);
  }

  // The stations as the port lists hold them, added up over the ports.
  std::vector<std::size_t> listed, forward;
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
    listed.insert(listed.end(), summary.listed.begin(), summary.listed.end());
    forward.insert(forward.end(), summary.forward.begin(), summary.forward.end());
  }
  // Connections and minutes of each station, added up once for both charts.
  const std::vector<named_total> stations = by_callsign(
      users, listed, [](const user_record& u) { return int64_t{u.connections}; },
      [](const user_record& u) { return int64_t{u.connect_minutes}; });
  const std::vector<named_total> by_connections = top_entries(stations, first_of);
  if (!by_connections.empty())
    charts += horizontal_bar_chart(
        single_series_chart("g-cnx", "Le dieci stazioni con più connessioni", "Stazione",
                            "Connessioni", by_connections, first_of));
  const std::vector<named_total> by_minutes = top_entries(stations, second_of);
  if (!by_minutes.empty())
    charts += horizontal_bar_chart(
        single_series_chart("g-min", "Le dieci stazioni con più minuti di connessione", "Stazione",
                            "Minuti", by_minutes, second_of));

  if (show_forward) {
    const std::vector<named_total> partners = top_entries(
        by_callsign(
            users, forward, [](const user_record& u) { return int64_t{u.received_count}; },
            [](const user_record& u) { return int64_t{u.sent_count}; }),
        both_of);
    if (!partners.empty()) {
      bar_chart chart{"g-fwd",
                      "Messaggi ricevuti e inviati per partner di forward",
                      "Partner",
                      "Messaggi",
                      {"Ricevuti da", "Inviati a"},
                      {1, 2},
                      {}};
      for (const named_total& partner : partners)
        chart.bars.push_back({trimmed(partner.name), {partner.first, partner.second}});
      charts += horizontal_bar_chart(chart);
    }
  }

  if (files != nullptr) {
    std::vector<named_total> entries;
    for (std::size_t index : files->order) {
      const file_record& file = state.tables.file_list[index];
      entries.push_back({file.file_name, file.downloads, 0});
    }
    const std::vector<named_total> most = top_entries(entries, first_of);
    if (!most.empty())
      charts += horizontal_bar_chart(single_series_chart("g-file", "I file più prelevati", "File",
                                                         "Prelievi", most, first_of));
  }

  if (charts.empty()) return;
  out += "<section id=\"grafici\">\n<h2>Grafici</h2>\n<div class=\"charts\">\n";
  out += charts;
  out += "</div>\n</section>\n";
}

}  // namespace

std::string activity_page(const run_state& state, bool show_marked) {
  return activity_page(state, show_marked, station_index(state.tables));
}

std::string activity_page(const run_state& state, bool show_marked, const station_index& stations) {
  const settings& config = state.config;
  const statistics_tables& tables = state.tables;
  const bool show_forward = show_marked || config.line_prefix != '\xff';
  const port_pages ports = summarize_ports(state);
  // The sections of the end, under the report's conditions.
  const bool with_files = state.totals.downloads_yapp > 0 && !tables.file_list.empty();
  const bool with_programs = tables.pg_count > 0 && !tables.pg_list.empty();
  const counted_walk files = with_files ? file_walk(tables) : counted_walk{};
  const counted_walk programs = with_programs ? pg_walk(tables) : counted_walk{};

  std::string body;
  const std::string heading = "Rapporto " + html_text(state.options.period_word) + " attivita' " +
                              html_text(config.bbs_callsign) + " Packet BBS";
  header(body, heading, period_html(state, " al "));
  std::string sections;
  // About a row for each station record and each file: no copying as it grows.
  sections.reserve(160 * (tables.user_list.size() + tables.file_list.size()) + 65536);
  totals_section(sections, state, show_marked);
  charts_section(sections, state, ports, show_forward, with_files ? &files : nullptr);
  std::string contents = "<li><a href=\"#totali\">Totali</a></li>\n";
  if (sections.find("<section id=\"grafici\">") != std::string::npos)
    contents += "<li><a href=\"#grafici\">Grafici</a></li>\n";
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    port_section(sections, state, port, ports.summaries[static_cast<std::size_t>(port)],
                 show_forward);
    appendf(contents, "<li><a href=\"#porta-%d\">%s</a></li>\n", port,
            port_name_html(config, port).c_str());
  }
  if (with_files) {
    download_section(sections, tables, files);
    contents += "<li><a href=\"#prelievi\">Prelievi file</a></li>\n";
  }
  if (with_programs) {
    pg_section(sections, tables, programs);
    contents += "<li><a href=\"#pg\">Programmi PG</a></li>\n";
  }
  const std::size_t before_attempts = sections.size();
  attempts_section(sections, state, stations);
  if (sections.size() != before_attempts)
    contents += "<li><a href=\"#tentativi\">Tentativi di download</a></li>\n";

  std::string out;
  out.reserve(body.size() + sections.size() + 16384);
  open_page(out, heading);
  out += body;
  out += "<nav aria-label=\"Sezioni\">\n<ul>\n" + contents + "</ul>\n</nav>\n<main>\n";
  out += sections;
  out += "</main>\n";
  close_page(out, true);
  return out;
}

std::string station_page(const run_state& state, const station_records& station,
                         std::string_view callsign) {
  const settings& config = state.config;
  const std::string call = html_name(callsign);
  const std::string heading =
      "Rapporto connessioni su " + html_text(config.bbs_callsign) + " Packet BBS";
  std::string out;
  open_page(out, call + " - " + heading);
  header(out, heading, period_html(state, ", al "));
  out += "<main>\n";
  bool any = false;
  // Ports in ascending order, the records of a port in table order, as in
  // the personal message; the keyboard has none.
  for (int port = 1; port < port_count; ++port) {
    for (const user_record* record : station.users) {
      if (record->port != port) continue;
      any = true;
      appendf(out, "<section id=\"porta-%d\">\n", port);
      out += "<h2>Statistica forward e messaggi per " + html_name(record->callsign) +
             " porta: " + port_name_html(config, port) + "</h2>\n";
      // The four lines of the message, each a row of its own.
      const std::pair<const char*, int64_t> lines[4][5] = {
          {{"Inviati a te", record->sent_count},
           {"byte inviati", record->sent_bytes},
           {"DOPPI", record->duplicates},
           {"REJ", record->rejected},
           {"HOLD", record->held}},
          {{"Ricevuti da", record->received_count},
           {"byte ricevuti", record->received_bytes},
           {"BULLS", record->bulletins},
           {"PRIV", record->privates},
           {"ACK", record->acks}},
          {{"Scritti", record->written_count},
           {"byte scritti", record->written_bytes},
           {"READ", record->read_count},
           {"KILL", record->killed_count},
           {"YU", record->yapp_uploads}},
          {{"Minuti CNX", record->connect_minutes},
           {"Numero CNX", record->connections},
           {"BPS",
            bps_estimate(record->received_bytes + record->sent_bytes, record->connect_minutes)},
           {"YD", record->yapp_downloads},
           {nullptr, 0}},
      };
      for (const auto& items : lines) {
        out += "<ul class=\"summary\">\n";
        for (const auto& [label, value] : items)
          if (label != nullptr) summary_item(out, label, number(value));
        out += "</ul>\n";
      }
      out += "</section>\n";
    }
  }
  if (!any) {
    out += "<p class=\"note\">Nessuna statistica per " + call +
           " in questo periodo: la stazione non compare su nessuna porta.</p>\n";
  } else if (!station.downloads.empty()) {
    out += "<section id=\"prelievi\">\n<h2>File prelevati da " +
           html_name(station.downloads.front()->callsign) + ":</h2>\n";
    downloads_table(out, station.downloads, "Numero file prelevati");
    out += "</section>\n";
  }
  out += "</main>\n";
  close_page(out, any && !station.downloads.empty());
  return out;
}

void write_page(const std::string& path, std::string_view page) {
  std::string failure;
  if (replace_file(path, page, &failure) != write_status::ok)
    throw fatal_error(write_error_message(path), failure);
}

}  // namespace morvek
