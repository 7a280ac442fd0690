/*
 * Builds the page of the history as one string of Italian HTML. history_page() is the entry: it
 * makes the summary, the charts and the table from the same read-only history, then joins them
 * between the page's opening and closing. The weeks come newest first; the table and the choice of
 * the last complete week rely on that order, while the charts walk it backwards to put the oldest
 * on the left. File names, the callsign and the log folder are escaped on their way in.
 * page_link() and link_paragraph() use no history: they make the link between two pages.
 */
#include "history/history_page.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "edge/text_format.h"
#include "history/history_charts.h"
#include "page/html_text.h"
#include "page/page_charts.h"
#include "page/page_layout.h"
#include "page/page_numbers.h"
#include "page/page_tables.h"

namespace morvek {

using edge::appendf;
using edge::strprintf;

namespace {

int64_t connections_of(const history_row& row) {
  int64_t sum = 0;
  for (int64_t count : row.connections) sum += count;
  return sum;
}

// "dd/mm" of a date.
std::string day_and_month(calendar_date date) {
  // A date is the number yyyymmdd: 20261220 % 100 is the day 20, and 20261220 / 100 % 100 the
  // month 12, so "20/12".
  return strprintf("%02d/%02d", static_cast<int>(date % 100), static_cast<int>(date / 100 % 100));
}

// "2026 sett. 51, dal 20/12", in HTML: in the order of the weeks when sorted
// as text, broken (if at all) after the comma.
std::string week_label(const history_week& week) {
  // The no-break space in UTF-8. With it everywhere else in the label, the ordinary space after
  // the comma is the one place to break, until " (in corso)" adds its own.
  const char nbsp[] = "\xc2\xa0";
  // The year is the Sunday's: the week from 27/12/2026 to 02/01/2027 stays under 2026. The two
  // digits of the number keep week 09 before week 10 when sorted as text.
  std::string label = strprintf("%d%ssett.%s%02d, dal%s%s", static_cast<int>(week.days.first / 10000),
                                nbsp, nbsp, week.row.number, nbsp,
                                day_and_month(week.days.first).c_str());
  if (week.row.in_progress) label += " (in corso)";
  return label;
}

// "dal 20/12/26 al 26/12/26".
std::string week_span(const history_week& week) {
  return "dal " + short_date_text(week.days.first) + " al " + short_date_text(week.days.last);
}

// The names escaped and joined by commas. An empty list gives an empty string, which files_html()
// needs to tell that a week has no file.
std::string names_html(const std::vector<std::string>& names) {
  std::string html;
  for (const std::string& name : names) {
    if (!html.empty()) html += ", ";
    append_html_text(html, name);
  }
  return html;
}

// The files of a week, or why it has none.
std::string files_html(const history_row& row) {
  std::string html = names_html(row.files);
  for (const std::string& name : row.unreadable) {
    if (!html.empty()) html += ", ";
    append_html_text(html, name);
    html += " (illeggibile)";
  }
  // Empty only when the week has neither a file read nor an unreadable one; a week with just an
  // unreadable log names that log instead.
  return html.empty() ? std::string("nessun log") : html;
}

// Whether a port had a connection in some week of the history. The ports chart and the table both
// ask it, so they show the same ports; false for an empty history.
bool any_connections(const week_history& history, std::size_t port) {
  for (const history_week& week : history.weeks)
    if (week.row.connections[port] > 0) return true;
  return false;
}

// The last week that has ended and has lines, and the same week a year
// (52 weeks) before it when that has lines too.
struct year_pair {
  // Both point into the history's own weeks, so they hold only while that vector is left alone.
  // `before` is set only when `now` is.
  const history_week* now = nullptr;
  const history_week* before = nullptr;
};

year_pair weeks_a_year_apart(const week_history& history) {
  year_pair pair;
  for (const history_week& week : history.weeks) {
    // The weeks are newest first, so the first one not skipped is the latest. A week in progress
    // would set a few days against seven.
    if (week.row.in_progress || week.row.lines == 0) continue;
    pair.now = &week;
    break;
  }
  if (pair.now == nullptr) return pair;
  // 364 days are 52 whole weeks, so the result is a Sunday again: 20/12/2026 gives 21/12/2025. The
  // same day and month a year before would fall on another weekday and match no week.
  const calendar_date sunday = add_days(pair.now->days.first, -364);
  for (const history_week& week : history.weeks)
    if (week.days.first == sunday && week.row.lines > 0) pair.before = &week;
  return pair;
}

std::string summary_section(const week_history& history) {
  int64_t with_lines = 0, without = 0, connections = 0, written = 0, in = 0, out = 0;
  const history_week* busiest = nullptr;
  for (const history_week& week : history.weeks) {
    const history_row& row = week.row;
    // A week without lines but with an unreadable log counts in neither figure, since it did have
    // a log; the two may therefore add up to less than the number of weeks.
    if (row.lines > 0)
      ++with_lines;
    else if (row.unreadable.empty())
      ++without;
    connections += connections_of(row);
    written += row.messages_written;
    in += row.forwarded_in;
    out += row.forwarded_out;
    // Strictly greater, so of weeks with equal counts the newest stays. With no connections at all
    // it still points to a week, which is why the count is tested again before the item is
    // written.
    if (busiest == nullptr || connections_of(row) > connections_of(busiest->row)) busiest = &week;
  }
  std::string html = "<section id=\"riepilogo\">\n<h2>Riepilogo</h2>\n<ul class=\"summary\">\n";
  summary_item(html, "Settimane con log", number_text(with_lines));
  if (without > 0) summary_item(html, "Settimane senza log", number_text(without));
  summary_item(html, "Connessioni", number_text(connections));
  // Taken from the history and not summed from the rows: a station heard in three weeks would
  // count three times in a sum.
  summary_item(html, "Stazioni diverse", number_text(history.stations));
  if (busiest != nullptr && connections_of(busiest->row) > 0)
    summary_item(html, "La settimana con più connessioni",
                 "dal " + short_date_text(busiest->days.first) + " (" +
                     number_text(connections_of(busiest->row)) + ")");
  summary_item(html, "Messaggi scritti", number_text(written));
  summary_item(html, "Forward ricevuti", number_text(in));
  summary_item(html, "Forward inviati", number_text(out));
  html += "</ul>\n</section>\n";
  return html;
}

// A chart of the weeks from the oldest, of the values `value` gives each
// week's row.
template <typename Value>
weekly_series series_of(const week_history& history, std::string name, int colour, Value value) {
  // The values go in the same backward order as the Sundays and log flags of chart_of(), one for
  // each week, with a log or not: the three vectors are matched by position.
  weekly_series series{std::move(name), colour, {}};
  for (auto week = history.weeks.rbegin(); week != history.weeks.rend(); ++week)
    series.values.push_back(value(week->row));
  return series;
}

// Everything of a chart but its series, which the caller adds with series_of() from the same
// history.
weekly_chart chart_of(const week_history& history, const char* id, const char* title,
                      const char* value_axis, bool lines) {
  weekly_chart chart;
  chart.id = id;
  chart.title = title;
  chart.value_axis = value_axis;
  chart.lines = lines;
  for (auto week = history.weeks.rbegin(); week != history.weeks.rend(); ++week) {
    chart.sundays.push_back(week->days.first);
    // Lines decide, not files: a week whose only log could not be opened is a gap in the charts
    // too.
    chart.with_log.push_back(week->row.lines > 0);
  }
  if (std::find(chart.with_log.begin(), chart.with_log.end(), false) != chart.with_log.end())
    chart.note_html = "Le settimane senza log restano vuote.";
  return chart;
}

std::string charts_section(const settings& config, const week_history& history) {
  std::string charts;
  weekly_chart ports = chart_of(history, "g-sett-porte",
                                "Connessioni per settimana, con le porte una sopra l'altra",
                                "Connessioni", false);
  for (std::size_t port = 0; port < port_count; ++port) {
    if (!any_connections(history, port)) continue;
    // The colour is the port's number, not its place among those shown: with only ports 1 and 3 in
    // use the colours are 1 and 3. A series takes colours 0 to 9, so the port numbers must stay in
    // that range.
    ports.series.push_back(series_of(history, port_name_html(config, static_cast<int>(port)),
                                     static_cast<int>(port),
                                     [port](const history_row& row) { return row.connections[port]; }));
  }
  if (!ports.series.empty()) charts += weekly_chart_figure(ports);

  weekly_chart stations = chart_of(history, "g-sett-stazioni",
                                   "Stazioni per settimana: già viste nelle settimane prima e nuove",
                                   "Stazioni", false);
  // The new stations are part of the week's stations, so they are taken out here for the stack to
  // reach the true total: 9 stations with 3 new are drawn as 6 and 3.
  stations.series.push_back(series_of(history, "Già viste", 5, [](const history_row& row) {
    return row.stations - row.new_stations;
  }));
  stations.series.push_back(
      series_of(history, "Nuove", 2, [](const history_row& row) { return row.new_stations; }));
  // Added after the note on empty weeks that chart_of() may have set; a plain assignment would
  // lose it.
  stations.note_html = (stations.note_html.empty() ? "" : stations.note_html + " ") +
                       "Nuova è una stazione che nessuna settimana precedente dello storico ha "
                       "visto: nella prima lo sono tutte.";
  charts += weekly_chart_figure(stations);

  // Drawn as lines, so that each count is read on the axis by itself and not piled on the others.
  weekly_chart messages = chart_of(history, "g-sett-messaggi",
                                   "Messaggi per settimana: scritti, letti e cancellati",
                                   "Messaggi", true);
  messages.series.push_back(
      series_of(history, "Scritti", 1, [](const history_row& row) { return row.messages_written; }));
  messages.series.push_back(
      series_of(history, "Letti", 2, [](const history_row& row) { return row.messages_read; }));
  messages.series.push_back(series_of(history, "Cancellati", 7, [](const history_row& row) {
    return row.messages_killed;
  }));
  charts += weekly_chart_figure(messages);

  weekly_chart forward = chart_of(history, "g-sett-forward",
                                  "Messaggi in forward per settimana: ricevuti e inviati",
                                  "Messaggi", true);
  forward.series.push_back(
      series_of(history, "Ricevuti", 1, [](const history_row& row) { return row.forwarded_in; }));
  forward.series.push_back(
      series_of(history, "Inviati", 2, [](const history_row& row) { return row.forwarded_out; }));
  charts += weekly_chart_figure(forward);

  const year_pair pair = weeks_a_year_apart(history);
  // Three outcomes: the chart when both weeks exist, a note when only the older is missing, and
  // nothing when no complete week has lines.
  std::string year_html;
  if (pair.now != nullptr && pair.before != nullptr) {
    const history_row& a = pair.before->row;
    const history_row& b = pair.now->row;
    bar_chart chart{"g-anno",
                    "L'ultima settimana conclusa accanto alla stessa settimana di un anno prima",
                    "Misura",
                    "Numero",
                    {"Settimana " + week_span(*pair.before), "Settimana " + week_span(*pair.now)},
                    {5, 2},
                    {},
                    false,
                    {}};
    // In each pair the older week comes first, in the order of the two names given to the chart
    // above; swapping one pair would show its values under the wrong week.
    const std::pair<const char*, std::pair<int64_t, int64_t>> measures[] = {
        {"Connessioni", {connections_of(a), connections_of(b)}},
        {"Stazioni", {a.stations, b.stations}},
        {"Stazioni nuove", {a.new_stations, b.new_stations}},
        {"Messaggi scritti", {a.messages_written, b.messages_written}},
        {"Messaggi letti", {a.messages_read, b.messages_read}},
        {"Messaggi cancellati", {a.messages_killed, b.messages_killed}},
        {"Forward ricevuti", {a.forwarded_in, b.forwarded_in}},
        {"Forward inviati", {a.forwarded_out, b.forwarded_out}},
        {"Download", {a.downloads, b.downloads}},
        {"Upload", {a.uploads, b.uploads}},
    };
    for (const auto& [label, values] : measures)
      chart.bars.push_back({label, {values.first, values.second}});
    year_html = horizontal_bar_chart(chart);
  } else if (pair.now != nullptr) {
    year_html = "<p class=\"note\">La settimana " + week_span(*pair.now) +
                ", l'ultima conclusa, non ha la stessa settimana di un anno prima tra i log.</p>\n";
  }
  charts += year_html;

  std::string out = "<section id=\"grafici\">\n<h2>Grafici</h2>\n";
  out += chart_patterns();
  out += "<div class=\"charts\">\n" + charts + "</div>\n</section>\n";
  return out;
}

std::string weeks_section(const settings& config, const week_history& history) {
  // Filled before the columns are made and unchanged after: they are given c_str() of these
  // strings, which a later push_back could move. `ports` runs parallel to it, so the row values
  // follow the headings.
  std::vector<std::string> port_names;
  std::vector<std::size_t> ports;
  for (std::size_t port = 0; port < port_count; ++port) {
    if (!any_connections(history, port)) continue;
    ports.push_back(port);
    port_names.push_back(port_name_html(config, static_cast<int>(port)));
  }
  std::vector<table_column> columns = {{"Settimana", "Settimana"}};
  for (const std::string& name : port_names) columns.push_back({name.c_str(), name.c_str()});
  // These twelve columns must keep the order of the values below: eleven numbers, then the files
  // as text. With two ports shown, a row is its label, 13 numbers and the files, for 15 columns.
  const std::vector<table_column> rest = {
      {"Connessioni in tutto", "Cnx"}, {"Stazioni", "Staz"},
      {"Nuove", "Nuove"},              {"Scritti", "Scr"},
      {"Letti", "Lett"},               {"Cancellati", "Canc"},
      {"Forward ricevuti", "F.ric"},   {"Forward inviati", "F.inv"},
      {"Download", "Down"},            {"Upload", "Up"},
      {"Righe del log", "Righe"},      {"File di log", "File", column_kind::text}};
  columns.insert(columns.end(), rest.begin(), rest.end());

  std::string out = "<section id=\"settimane\">\n<h2>Le settimane</h2>\n";
  page_table table(out, "t-settimane", "Le settimane, dalla più recente", columns,
                   history.weeks.size(), true, false);
  for (const history_week& week : history.weeks) {
    const history_row& row = week.row;
    std::vector<int64_t> values;
    for (std::size_t port : ports) values.push_back(row.connections[port]);
    for (int64_t value : {connections_of(row), row.stations, row.new_stations,
                          row.messages_written, row.messages_read, row.messages_killed,
                          row.forwarded_in, row.forwarded_out, row.downloads, row.uploads,
                          row.lines})
      values.push_back(value);
    table.labelled_row(week_label(week), values, files_html(row));
  }
  // The table writes into `out`, so it has to be ended before the note and the section's end are
  // added.
  table.end();
  out += "<p class=\"note\">Una settimana va dalla domenica al sabato, ciascun giorno dal file "
         "di log che lo contiene: i file fbblogAA.SS della BBS, dell'anno del loro nome; quelli "
         "senza anno (FBBLOG.SS, MORVEK.SS) dell'anno della loro data. Il numero è quello della "
         "settimana della domenica, come lo conta la BBS, che scrive la settimana 53 nei file "
         "numerati 01.</p>\n";
  out += "</section>\n";
  return out;
}

std::string notes_html(const week_history& history) {
  std::string html;
  for (const unreadable_log& log : history.unreadable) {
    html += "<p class=\"note\">Il log <code>";
    append_html_text(html, log.name);
    // A log that opened but failed midway has the lines read before the failure in the rows; one
    // that never opened has none there.
    html += log.opened ? "</code> non si è potuto leggere fino in fondo"
                       : "</code> non si è potuto leggere";
    html += ": le settimane che può contenere non ne hanno tutte le righe.</p>\n";
  }
  return html;
}

// "%02d" bytes outside those a URL path takes as they are.
void append_url_text(std::string& out, const std::string& path) {
  // Unsigned, or a byte above 127 could turn negative and print as eight hex digits. As it is, "è"
  // (the bytes C3 A8) becomes "%C3%A8".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain)
      out += static_cast<char>(c);
    else
      appendf(out, "%%%02X", c);
  }
}

}  // namespace

std::string page_link(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  std::error_code problem;
  // Both paths are made absolute so that they have a common start, and normalised as text: neither
  // file need exist, and links are not followed. If the current directory can't be had, the path
  // is used as given.
  fs::path page = fs::absolute(fs::path(from), problem).lexically_normal();
  if (problem) page = fs::path(from).lexically_normal();
  fs::path target = fs::absolute(fs::path(to), problem).lexically_normal();
  if (problem) target = fs::path(to).lexically_normal();
  // Relative to the page's folder, since a browser drops the page's name before it resolves a
  // link: from "a/b/x.html" to "a/y.html" gives "../y.html".
  fs::path link = target.lexically_relative(page.parent_path());
  // Empty when no relative path exists, as between two drives on Windows; the full path is then
  // used.
  if (link.empty()) link = target;
  std::string out;
  append_url_text(out, link.generic_string());
  return out;
}

// Neither argument is escaped here: `link` must already be encoded, as page_link() leaves it, and
// the text must be HTML.
std::string link_paragraph(const std::string& link, const char* text_html) {
  if (link.empty()) return {};
  return "<p class=\"links\"><a href=\"" + link + "\">" + text_html + "</a></p>\n";
}

std::string history_page(const settings& config, const week_history& history,
                         const std::string& activity_link) {
  const std::string heading =
      "Storico settimanale di " + html_text(config.bbs_callsign) + " Packet BBS";
  std::string period;
  if (history.weeks.empty()) {
    period = "Nessuna settimana";
  } else {
    const std::size_t count = history.weeks.size();
    // The last element is the oldest week and the first the newest, so the period runs from the
    // Sunday of one to the Saturday of the other. Both calls need a week to exist, hence the
    // branch.
    period = (count == 1 ? std::string("Una settimana") : number_text(static_cast<int64_t>(count)) + " settimane") +
             ", dal " + short_date_text(history.weeks.back().days.first) + " al " +
             short_date_text(history.weeks.front().days.last) + ", dalla più recente";
  }

  page_sections sections;
  if (!history.weeks.empty()) {
    // The first argument repeats the id that the section's own HTML carries; change the two
    // together.
    sections.add("riepilogo", "Riepilogo", summary_section(history));
    sections.add("grafici", "Grafici", charts_section(config, history));
    sections.add("settimane", "Le settimane", weeks_section(config, history));
  }

  std::string out;
  open_page(out, heading);
  page_header(out, heading, period);
  out += link_paragraph(activity_link, "Il rapporto del periodo");
  out += sections.contents();
  out += "<main>\n";
  // Written whether or not there are weeks, so that an unreadable log is named even on a page
  // without sections.
  out += notes_html(history);
  if (history.weeks.empty()) {
    out += "<p class=\"note\">Nessun log settimanale nella cartella dei log ";
    append_html_text(out, config.log_dir);
    out += ": lo storico è vuoto.</p>\n";
  }
  out += sections.html();
  out += "</main>\n";
  // False for an empty history, whose page then carries no script.
  close_page(out, !history.weeks.empty());
  return out;
}

}  // namespace morvek
