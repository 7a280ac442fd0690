#include "page/depth_sections.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "detail/week_detail.h"
#include "detail/week_measures.h"
#include "edge/text_format.h"
#include "page/heat_map.h"
#include "page/html_text.h"
#include "page/page_charts.h"
#include "page/page_numbers.h"
#include "page/page_tables.h"
#include "tables/sort_keys.h"

namespace morvek {

using edge::appendf;

namespace {

// --- The diary ---------------------------------------------------------------

constexpr const char* hour_names[diary_hours] = {"0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",
                                                 "8",  "9",  "10", "11", "12", "13", "14", "15",
                                                 "16", "17", "18", "19", "20", "21", "22", "23"};

// The two digits of the year in a date of the scan ("22/12/26 ore: 10.33"),
// or -1.
int year_digits(const std::string& when) {
  if (when.size() < 8 || when[2] != '/' || when[5] != '/') return -1;
  const char a = when[6], b = when[7];
  if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
  return (a - '0') * 10 + (b - '0');
}

// The day of the week of a date, 0 for Sunday; -1 for a date that is none.
int weekday(int year, int month, int day) {
  static const int month_days[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (month < 1 || month > 12 || day < 1 || day > month_days[month] + (month == 2 && leap))
    return -1;
  static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// "mar" and "22/12": the day of the week in the year the page gives the
// period (a January after a December in the year of the period's end), and
// the date as the report writes it. Without a year, only the date.
heat_label day_label(const run_state& state, const diary_day& day, bool across_new_year) {
  static const char* const names[7] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
  heat_label label;
  appendf(label.second, "%02d/%02d", day.day, day.month);
  const int yy = year_digits(across_new_year && day.month <= 6 ? state.scan.scan_end
                                                               : state.scan.scan_start);
  const int week_day = yy < 0 ? -1 : weekday(2000 + yy, day.month, day.day);
  if (week_day >= 0) label.first = names[week_day];
  if (label.first.empty()) std::swap(label.first, label.second);
  return label;
}

std::string joined(const heat_label& label) {
  return label.second.empty() ? label.first : label.first + " " + label.second;
}

using day_hours = std::array<int32_t, diary_hours> diary_day::*;

int64_t sum_of(const std::array<int32_t, diary_hours>& hours) {
  int64_t sum = 0;
  for (int32_t count : hours) sum += count;
  return sum;
}

// One diary: its heat map and its table, of the hours `hours` of each day.
void diary_part(std::string& out, const std::vector<const diary_day*>& days,
                const std::vector<heat_label>& labels, day_hours hours, const std::string& id,
                const std::string& title_html, const std::string& caption_html) {
  heat_map map;
  map.id = "g-" + id;
  map.title = title_html;
  map.row_axis = "Giorno";
  map.column_axis = "Ora";
  map.column_word = "ore";
  map.rows = labels;
  map.columns.assign(std::begin(hour_names), std::end(hour_names));
  map.table_id = "t-" + id;
  for (const diary_day* day : days)
    map.counts.emplace_back(((*day).*hours).begin(), ((*day).*hours).end());
  out += heat_map_figure(map);

  std::vector<table_column> columns = {{"Giorno", "Giorno"}};
  for (const char* hour : hour_names) columns.push_back({hour, hour});
  columns.push_back({"Totale", "Tot"});
  page_table table(out, "t-" + id, caption_html, std::move(columns), days.size(), false, false);
  std::vector<int64_t> totals(diary_hours + 1, 0);
  for (std::size_t d = 0; d < days.size(); ++d) {
    const std::array<int32_t, diary_hours>& counts = (*days[d]).*hours;
    std::vector<int64_t> values(counts.begin(), counts.end());
    values.push_back(sum_of(counts));
    for (std::size_t h = 0; h < values.size(); ++h) totals[h] += values[h];
    table.labelled_row(joined(labels[d]), values);
  }
  table.total_row("Totale", totals);
  table.end();
}

// --- Stations added up over the ports -----------------------------------------

// The positions of `records` by callsign, in the order of the port lists
// (the callsigns' bytes); each group the records of one callsign, exactly
// as the tables hold it.
std::vector<std::vector<std::size_t>> by_callsign(const std::vector<user_record>& users,
                                                  std::vector<std::size_t> records) {
  std::stable_sort(records.begin(), records.end(), [&users](std::size_t a, std::size_t b) {
    return compare_keys(users[a].callsign.c_str(), users[b].callsign.c_str()) < 0;
  });
  std::vector<std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i == 0 || users[records[i]].callsign != users[records[i - 1]].callsign) groups.emplace_back();
    groups.back().push_back(records[i]);
  }
  return groups;
}

std::vector<std::size_t> listed_records(const port_pages& ports) {
  std::vector<std::size_t> listed;
  for (int port = 1; port < port_count; ++port)
    if (ports.shown[static_cast<std::size_t>(port)]) {
      const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
      listed.insert(listed.end(), summary.listed.begin(), summary.listed.end());
    }
  return listed;
}

// --- Forwarding partners -------------------------------------------------------

struct partner_row {
  std::string_view callsign;
  int64_t sent = 0, sent_bytes = 0, received = 0, received_bytes = 0, duplicates = 0;
  forward_sessions sessions;

  int64_t hundredths() const {
    int64_t value = 0;
    return hundredths_of(sessions.bytes, sessions.seconds, value) ? value : unknown_value;
  }
  std::vector<int64_t> values() const {
    return {sent,     sent_bytes, received, received_bytes,        duplicates,
            sessions.sessions, sessions.seconds, hundredths()};
  }
};

void add_partner(partner_row& row, const user_record& user, const forward_sessions& sessions) {
  row.sent += user.sent_count;
  row.sent_bytes += user.sent_bytes;
  row.received += user.received_count;
  row.received_bytes += user.received_bytes;
  row.duplicates += user.duplicates;
  row.sessions.sessions += sessions.sessions;
  row.sessions.seconds += sessions.seconds;
  row.sessions.bytes += sessions.bytes;
}

// How many partners the chart of speeds shows.
constexpr std::size_t fastest_partners = 10;

std::string speed_chart(const std::vector<partner_row>& rows) {
  // A partner without timed sessions, or whose sessions carried nothing, is
  // not drawn.
  struct ranked {
    const partner_row* row;
    int64_t speed;  // hundredths
  };
  std::vector<ranked> drawn;
  for (const partner_row& row : rows) {
    const int64_t hundredths = row.hundredths();
    if (hundredths != unknown_value && hundredths > 0) drawn.push_back({&row, hundredths});
  }
  if (drawn.empty()) return {};
  const std::size_t kept = std::min(fastest_partners, drawn.size());
  std::partial_sort(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(kept), drawn.end(),
                    [](const ranked& a, const ranked& b) {
                      if (a.speed != b.speed) return a.speed > b.speed;
                      return compare_keys(std::string(a.row->callsign).c_str(),
                                          std::string(b.row->callsign).c_str()) < 0;
                    });
  bar_chart chart{"g-velocita",
                  "I dieci partner più veloci, in byte al secondo delle loro sessioni di "
                  "forward, dal primo (a pari velocità, in ordine di nominativo)",
                  "Partner",
                  "Byte al secondo",
                  {"Byte al secondo"},
                  {1},
                  {},
                  false,
                  "Ogni partner somma le sue sessioni di tutte le porte.",
                  true};
  for (std::size_t i = 0; i < kept; ++i) {
    std::string label(drawn[i].row->callsign);
    label.erase(label.find_last_not_of(' ') + 1);
    chart.bars.push_back({label, {drawn[i].speed}});
  }
  return "<div class=\"charts\">\n" + horizontal_bar_chart(chart) + "</div>\n";
}

// --- Commands --------------------------------------------------------------------

struct command_column {
  command_kind kind;
  table_column column;
};

const std::array<command_column, command_kind_count> command_columns = {{
    {command_kind::read, {"Messaggi letti", "Lett"}},
    {command_kind::list, {"Liste", "Liste"}},
    {command_kind::send, {"Messaggi scritti", "Scr"}},
    {command_kind::kill, {"Messaggi cancellati", "Canc"}},
    {command_kind::download, {"Download", "Down"}},
    {command_kind::upload, {"Upload", "Up"}},
    {command_kind::file_server, {"File server", "FS"}},
    {command_kind::pg, {"Programmi PG", "PG"}},
    {command_kind::forward, {"Forward", "Fwd"}},
    {command_kind::other, {"Altri", "Altri"}},
}};

}  // namespace

std::string diary_section(const run_state& state) {
  const std::vector<const diary_day*> days = diary_days(state.detail);
  if (days.empty()) return {};
  bool december = false, january = false;
  int64_t sent = 0, received = 0;
  for (const diary_day* day : days) {
    december = december || day->month == 12;
    january = january || day->month <= 6;
    sent += sum_of(day->forward_sent);
    received += sum_of(day->forward_received);
  }
  std::vector<heat_label> labels;
  for (const diary_day* day : days) labels.push_back(day_label(state, *day, december && january));

  std::string out = "<section id=\"diario\">\n<h2>Diario del periodo</h2>\n";
  diary_part(out, days, labels, &diary_day::connections, "diario",
             "Connessioni per giorno e ora del giorno, i giorni in ordine di data, le ore dalle 0 "
             "alle 23",
             "Connessioni per giorno e ora del giorno, con il totale di ogni giorno e di ogni ora");
  if (sent > 0) {
    out += "<h3>Messaggi inviati in forward</h3>\n";
    diary_part(out, days, labels, &diary_day::forward_sent, "diario-inv",
               "Messaggi inviati in forward per giorno e ora del giorno, i giorni in ordine di "
               "data, le ore dalle 0 alle 23",
               "Messaggi inviati in forward per giorno e ora, con il totale di ogni giorno e di "
               "ogni ora");
  }
  if (received > 0) {
    out += "<h3>Messaggi ricevuti in forward</h3>\n";
    diary_part(out, days, labels, &diary_day::forward_received, "diario-ric",
               "Messaggi ricevuti in forward per giorno e ora del giorno, i giorni in ordine di "
               "data, le ore dalle 0 alle 23",
               "Messaggi ricevuti in forward per giorno e ora, con il totale di ogni giorno e di "
               "ogni ora");
  }
  out += "</section>\n";
  return out;
}

std::string connection_time_section(const run_state& state, const port_pages& ports) {
  const connection_times times = connection_times_of(state);
  if (times.total.connections == 0 && times.total.minutes == 0) return {};
  auto values = [](const connection_time& time) {
    int64_t per_connection = unknown_value, per_station = unknown_value;
    time.minutes_per_connection(per_connection);
    time.minutes_per_station(per_station);
    return std::vector<int64_t>{time.minutes, time.connections, per_connection, time.stations,
                                per_station};
  };
  std::string out = "<section id=\"tempi\">\n<h2>Tempo di connessione</h2>\n";
  std::size_t rows = 0;
  for (int port = 1; port < port_count; ++port) rows += ports.shown[static_cast<std::size_t>(port)];
  page_table table(out, "t-tempi",
                   "Il tempo di connessione delle stazioni di ogni porta, in ordine di porta",
                   {{"Porta", "Porta"},
                    {"Minuti di connessione", "Min"},
                    {"Connessioni", "Cnx"},
                    {"Minuti per connessione", "Min/Cnx", column_kind::hundredths},
                    {"Stazioni", "Staz"},
                    {"Minuti per stazione", "Min/Staz", column_kind::hundredths}},
                   rows, true, false);
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    table.labelled_row(port_name_html(state.config, port),
                       values(times.ports[static_cast<std::size_t>(port)]));
  }
  table.total_row("Tutte le porte", values(times.total));
  table.end();
  out += "<p class=\"note\">Le stazioni sono quelle delle tabelle delle porte, senza i nominativi "
         "esclusi, con i loro minuti e le loro connessioni; nel totale una stazione collegata a "
         "più porte conta una volta sola.</p>\n";
  out += "</section>\n";
  return out;
}

std::string partners_section(const run_state& state, const port_pages& ports) {
  const std::vector<user_record>& users = state.tables.user_list;
  std::vector<std::size_t> forward;
  for (int port = 1; port < port_count; ++port)
    if (ports.shown[static_cast<std::size_t>(port)]) {
      const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
      forward.insert(forward.end(), summary.forward.begin(), summary.forward.end());
    }
  if (forward.empty()) return {};
  std::vector<partner_row> rows;
  partner_row all;
  for (const std::vector<std::size_t>& group : by_callsign(users, forward)) {
    partner_row row;
    row.callsign = users[group.front()].callsign;
    for (std::size_t position : group) {
      const forward_sessions sessions = sessions_of(state.detail, position);
      add_partner(row, users[position], sessions);
      add_partner(all, users[position], sessions);
    }
    rows.push_back(row);
  }

  std::string out = "<section id=\"partner\">\n<h2>Partner di forward</h2>\n";
  out += speed_chart(rows);
  page_table table(out, "t-partner",
                   "I partner di forward, in ordine di nominativo, ciascuno con le sue righe di "
                   "tutte le porte",
                   {{"Partner", "Partner"},
                    {"Inviati a", "Inv"},
                    {"Byte inviati", "B.inv", column_kind::bytes},
                    {"Ricevuti da", "Ric"},
                    {"Byte ricevuti", "B.ric", column_kind::bytes},
                    {"Rifiutati perché già presenti", "Doppi"},
                    {"Sessioni di forward", "Sess"},
                    {"Durata delle sessioni", "Durata", column_kind::duration},
                    {"Byte al secondo", "B/s", column_kind::hundredths}},
                   rows.size(), true, true);
  for (const partner_row& row : rows) table.row(row.callsign, row.values());
  table.total_row("Tutti i partner", all.values());
  table.end();
  out += "<p class=\"note\">Una sessione di forward va dalla connessione alla disconnessione "
         "sullo stesso canale, con almeno un messaggio inoltrato o rifiutato; la durata è in "
         "ore, minuti e secondi; i byte al secondo sono quelli dei messaggi delle sessioni divisi "
         "per la loro durata.</p>\n";
  out += "</section>\n";
  return out;
}

std::string commands_section(const run_state& state, const port_pages& ports, bool show_forward) {
  const std::vector<user_record>& users = state.tables.user_list;
  const std::vector<std::size_t> listed = listed_records(ports);
  if (listed.empty()) return {};
  const std::vector<station_commands> commands = all_station_commands(state.detail, state.tables);
  std::vector<table_column> columns = {{"Stazione", "Staz."}};
  std::vector<command_kind> kinds;
  for (const command_column& column : command_columns) {
    if (column.kind == command_kind::forward && !show_forward) continue;
    columns.push_back(column.column);
    kinds.push_back(column.kind);
  }
  columns.push_back({"In tutto", "Tot"});
  const std::vector<std::vector<std::size_t>> stations = by_callsign(users, listed);

  std::string out = "<section id=\"comandi\">\n<h2>Comandi delle stazioni</h2>\n";
  page_table table(out, "t-comandi",
                   "I comandi di ogni stazione per tipo, in ordine di nominativo, ciascuna con le "
                   "sue righe di tutte le porte",
                   std::move(columns), stations.size(), true, true);
  std::vector<int64_t> totals(kinds.size() + 1, 0), values(kinds.size() + 1);
  for (const std::vector<std::size_t>& group : stations) {
    std::fill(values.begin(), values.end(), 0);
    for (std::size_t position : group)
      for (std::size_t k = 0; k < kinds.size(); ++k) values[k] += commands[position].count(kinds[k]);
    values.back() = 0;
    for (std::size_t k = 0; k < kinds.size(); ++k) values.back() += values[k];
    for (std::size_t k = 0; k < values.size(); ++k) totals[k] += values[k];
    table.row(users[group.front()].callsign, values);
  }
  table.total_row("Tutte le stazioni", totals);
  table.end();
  out += "<p class=\"note\">Download e upload: YAPP e gli altri trasferimenti di file; file "
         "server: gli altri comandi D (DIR, CD, TYPE, LIST, ...); liste: i comandi ML;";
  if (show_forward) out += " forward: i messaggi inoltrati, ricevuti o rifiutati;";
  out += " altri: gli altri comandi M, D e Y.</p>\n";
  out += "</section>\n";
  return out;
}

}  // namespace morvek
