#include "page/depth_sections.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "detail/week_detail.h"
#include "detail/week_measures.h"
#include "edge/ascii_case.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
#include "page/heat_map.h"
#include "page/html_text.h"
#include "page/page_charts.h"
#include "page/page_numbers.h"
#include "page/page_tables.h"
#include "page/station_groups.h"
#include "tables/sort_keys.h"
#include "edge/prefetch.h"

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

// "mar" and "22/12": the day of the week and the date as the report writes
// it. The year is the one the period begins in; in a period from December
// into January, January's is the year of the period's end, or the next one
// when the logs' names give no year and the report shows both ends in
// yesterday's. Without a year, only the date.
heat_label day_label(const run_state& state, const diary_day& day, bool across_new_year) {
  static const char* const names[7] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
  heat_label label;
  appendf(label.second, "%02d/%02d", day.day, day.month);
  int yy = year_digits(state.scan.scan_start);
  if (across_new_year && day.month <= 6 && yy >= 0) {
    const int end = year_digits(state.scan.scan_end);
    yy = end >= 0 && end != yy ? end : (yy + 1) % 100;
  }
  const int week_day = yy < 0 ? -1 : weekday(2000 + yy, day.month, day.day);
  if (week_day >= 0) label.first = names[week_day];
  if (label.first.empty()) std::swap(label.first, label.second);
  return label;
}

// The label of a day in its table, on one line.
std::string joined(const heat_label& label) {
  return label.second.empty() ? label.first : label.first + "\xc2\xa0" + label.second;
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

using edge::prefetch;

// Whether callsign `a` comes before `b` with ASCII letter case folded, byte
// by byte.
bool folded_before(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char x = static_cast<unsigned char>(edge::fold_ascii(a[i]));
    const unsigned char y = static_cast<unsigned char>(edge::fold_ascii(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The first 8 bytes of a callsign, letter case folded, as a number that
// sorts as they do (a shorter callsign first); every callsign of a
// station's record is shorter.
uint64_t folded_prefix(const std::string& call) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < call.size() ? static_cast<unsigned char>(edge::fold_ascii(call[i])) : 0u);
  return key;
}

// The positions of `records` by station, in callsign order: each group the
// records of one callsign, letter case not counting (a port's record keeps
// a station's case of its first line, another port's may differ), the
// first the first in the statistics tables. `folded` gets the first two
// callsigns so added up, when there are any. A port of half a million
// stations is sorted by numbers, not by strings.
struct station_groups {
  std::vector<std::size_t> positions;  // the records, station by station
  std::vector<std::size_t> starts;     // where each station's begin, and the end
  std::size_t size() const { return starts.size() - 1; }
};

station_groups by_callsign(const std::vector<user_record>& users,
                           const record_positions& records,
                           std::array<std::string_view, 2>& folded) {
  struct keyed {
    uint64_t prefix;
    std::size_t at;  // in user_list
  };
  // The records' keys in the order of the table, which is read once from
  // the start to the end; the port lists hold them in another order.
  std::vector<bool> wanted(users.size(), false);
  for (std::size_t position : records) wanted[position] = true;
  std::vector<keyed> order;
  order.reserve(records.size());
  for (std::size_t position = 0; position < users.size(); ++position)
    if (wanted[position]) order.push_back({folded_prefix(users[position].callsign), position});
  auto call = [&](const keyed& k) -> const std::string& { return users[k.at].callsign; };
  // Equal prefixes of longer callsigns are told apart by the rest.
  auto same = [&](const keyed& a, const keyed& b) {
    return a.prefix == b.prefix &&
           (call(a).size() <= 8 || !(folded_before(call(a), call(b)) ||
                                     folded_before(call(b), call(a))));
  };
  std::sort(order.begin(), order.end(), [&](const keyed& a, const keyed& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (call(a).size() > 8 || call(b).size() > 8) {
      if (folded_before(call(a), call(b))) return true;
      if (folded_before(call(b), call(a))) return false;
    }
    return a.at < b.at;
  });
  station_groups groups;
  groups.positions.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::size_t position = order[i].at;
    if (i == 0 || !same(order[i - 1], order[i])) {
      groups.starts.push_back(i);
    } else if (folded[0].empty()) {
      const std::string& first = users[groups.positions[groups.starts.back()]].callsign;
      if (users[position].callsign != first) folded = {first, users[position].callsign};
    }
    groups.positions.push_back(position);
  }
  groups.starts.push_back(order.size());
  return groups;
}

}  // namespace

record_positions listed_records(const port_pages& ports) {
  std::size_t count = 0;
  for (int port = 1; port < port_count; ++port)
    if (ports.shown[static_cast<std::size_t>(port)])
      count += ports.summaries[static_cast<std::size_t>(port)].listed.size();
  record_positions listed;
  listed.reserve(count);
  for (int port = 1; port < port_count; ++port)
    if (ports.shown[static_cast<std::size_t>(port)]) {
      const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
      listed.insert(listed.end(), summary.listed.begin(), summary.listed.end());
    }
  return listed;
}

namespace {

// --- Forwarding partners -------------------------------------------------------

// The forwarding of a port, or of all of them: its partners' messages and
// their sessions.
struct forwarding_sum {
  int64_t partners = 0, sent = 0, received = 0, duplicates = 0;
  forward_sessions sessions;

  void add(const forwarding_partner& partner) {
    ++partners;
    sent += partner.record->sent_count;
    received += partner.record->received_count;
    duplicates += partner.record->duplicates;
    sessions.sessions += partner.sessions();
    sessions.seconds += partner.session_seconds();
    sessions.bytes += partner.session_bytes();
  }
  std::vector<int64_t> values() const {
    int64_t speed = unknown_value;
    hundredths_of(sessions.bytes, sessions.seconds, speed);
    return {partners,         sent,          received, duplicates, sessions.sessions,
            sessions.seconds, sessions.bytes, speed};
  }
};

// How many partners the chart of speeds shows.
constexpr std::size_t fastest_partners = 10;

// The fastest partners by the bytes a second of their sessions, each on its
// port; one without timed sessions, or whose sessions carried nothing, is
// not drawn.
std::string speed_chart(const settings& config, const std::vector<forwarding_partner>& partners,
                        bool several_ports) {
  struct ranked {
    const forwarding_partner* partner;
    int64_t speed;  // hundredths
  };
  std::vector<ranked> drawn;
  for (const forwarding_partner& partner : partners) {
    int64_t speed = 0;
    if (partner.bytes_per_second(speed) && speed > 0) drawn.push_back({&partner, speed});
  }
  if (drawn.empty()) return {};
  const std::size_t kept = std::min(fastest_partners, drawn.size());
  std::partial_sort(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(kept), drawn.end(),
                    [](const ranked& a, const ranked& b) {
                      if (a.speed != b.speed) return a.speed > b.speed;
                      const int order = compare_keys(a.partner->record->callsign.c_str(),
                                                     b.partner->record->callsign.c_str());
                      if (order != 0) return order < 0;
                      return a.partner->record->port < b.partner->record->port;
                    });
  bar_chart chart{"g-velocita",
                  several_ports
                      ? "I dieci partner più veloci, ciascuno sulla sua porta, in byte al secondo "
                        "delle loro sessioni di forward, dal primo (a pari velocità, in ordine di "
                        "nominativo e di porta)"
                      : "I dieci partner più veloci, in byte al secondo delle loro sessioni di "
                        "forward, dal primo (a pari velocità, in ordine di nominativo)",
                  "Partner",
                  "Byte al secondo",
                  {"Byte al secondo"},
                  {1},
                  {},
                  false,
                  {},
                  true};
  for (std::size_t i = 0; i < kept; ++i) {
    const user_record& record = *drawn[i].partner->record;
    std::string label = record.callsign;
    label.erase(label.find_last_not_of(' ') + 1);
    if (several_ports) label += " (" + port_label(config, record.port) + ")";
    chart.bars.push_back({label, {drawn[i].speed}});
  }
  return "<div class=\"charts\">\n" + horizontal_bar_chart(chart) + "</div>\n";
}

// --- Commands --------------------------------------------------------------------

struct command_column {
  command_kind kind;
  table_column column;
};

const std::array<command_column, command_kind_count - 1> command_columns = {{
    {command_kind::read, {"Messaggi letti", "Lett"}},
    {command_kind::list, {"Liste", "Liste"}},
    {command_kind::send, {"Messaggi scritti", "Scr"}},
    {command_kind::kill, {"Messaggi cancellati", "Canc"}},
    {command_kind::download, {"Download", "Down"}},
    {command_kind::upload, {"Upload", "Up"}},
    {command_kind::file_server, {"File server", "FS"}},
    {command_kind::pg, {"Programmi PG", "PG"}},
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
  return connection_time_section(state, ports, listed_records(ports));
}

std::string connection_time_section(const run_state& state, const port_pages& ports,
                                    const record_positions& listed) {
  const connection_times times = connection_times_of(state, listed);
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
  std::vector<forwarding_partner> partners;
  std::array<forwarding_sum, port_count> by_port{};
  forwarding_sum all;
  int forwarding_ports = 0;
  const station_detail_reader detail(state.detail, state.tables);
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
    forwarding_ports += !summary.forward.empty();
    for (std::size_t position : summary.forward) {
      partners.push_back({&state.tables.user_list[position], detail.sessions(position)});
      by_port[static_cast<std::size_t>(port)].add(partners.back());
      all.add(partners.back());
    }
  }
  if (partners.empty()) return {};

  std::string out = "<section id=\"partner\">\n<h2>Partner di forward</h2>\n";
  out += speed_chart(state.config, partners, forwarding_ports > 1);
  page_table table(out, "t-partner",
                   "Il forward di ogni porta, in ordine di porta: i suoi partner, i loro messaggi "
                   "e le loro sessioni",
                   {{"Porta", "Porta"},
                    {"Partner", "Partner"},
                    {"Inviati a", "Inv"},
                    {"Ricevuti da", "Ric"},
                    {"Rifiutati perché già presenti", "Doppi"},
                    {"Sessioni di forward", "Sess"},
                    {"Durata delle sessioni", "Sec", column_kind::duration},
                    {"Byte delle sessioni", "Byte", column_kind::bytes},
                    {"Byte al secondo", "B/s", column_kind::hundredths}},
                   static_cast<std::size_t>(forwarding_ports), true, false);
  for (int port = 1; port < port_count; ++port) {
    const forwarding_sum& sum = by_port[static_cast<std::size_t>(port)];
    if (sum.partners == 0) continue;
    // The port's name leads to its forward statistics.
    table.labelled_row("<a href=\"#t-porta-" + std::to_string(port) + "-fwd\">" +
                           port_name_html(state.config, port) + "</a>",
                       sum.values());
  }
  if (forwarding_ports > 1) table.total_row("Tutte le porte", all.values());
  table.end();
  out += "<p class=\"note\">Ogni partner, con i suoi messaggi e byte inviati e ricevuti, i "
         "rifiutati perché già presenti, le sue sessioni, la loro durata e la loro velocità, è "
         "nella statistica forward della sua porta. Una sessione di forward va dalla "
         "connessione alla disconnessione sullo stesso canale, con almeno un messaggio inoltrato "
         "o rifiutato; la sua durata è in ore, minuti e secondi, e i byte al secondo sono quelli "
         "dei messaggi delle sessioni divisi per la loro durata.</p>\n";
  out += "</section>\n";
  return out;
}

std::string commands_section(const run_state& state, const port_pages& ports, bool show_forward) {
  std::string out;
  const record_positions listed = listed_records(ports);
  callsign_groups groups;
  const bool grouped = group_by_callsign(state.tables.user_list, listed, groups);
  append_commands_section(out, state, listed, grouped ? &groups : nullptr, show_forward);
  return out;
}

std::string commands_section(const run_state& state, const port_pages& ports, bool show_forward,
                             bool grouped) {
  std::string out;
  const record_positions listed = listed_records(ports);
  callsign_groups groups;
  grouped = grouped && group_by_callsign(state.tables.user_list, listed, groups);
  append_commands_section(out, state, listed, grouped ? &groups : nullptr, show_forward);
  return out;
}

void append_commands_section(std::string& out, const run_state& state,
                             const record_positions& listed, const callsign_groups* groups,
                             bool show_forward, std::size_t split_from) {
  const std::vector<user_record>& users = state.tables.user_list;
  if (groups != nullptr ? groups->members.empty() : listed.empty()) return;
  const station_detail_reader commands(state.detail, state.tables);
  std::vector<table_column> columns = {{"Stazione", "Staz."}};
  std::vector<command_kind> kinds;
  for (const command_column& column : command_columns) {
    columns.push_back(column.column);
    kinds.push_back(column.kind);
  }
  // The stations in the order of their folded callsigns, each with its
  // records in table order: the groups made beforehand give it with the
  // records of each in list order, which a station of one record (nearly
  // all of them) already is; by_callsign sorts the callsigns themselves.
  std::array<std::string_view, 2> folded;
  station_groups sorted;
  if (groups == nullptr) sorted = by_callsign(users, listed, folded);
  const std::size_t station_count = groups != nullptr ? groups->size() : sorted.size();
  // The records of station `g`, in table order, in `records`; the first
  // two callsigns of one station that differ in case, in `folded`.
  auto records_of = [&](std::size_t g, std::vector<std::size_t>& records,
                        std::array<std::string_view, 2>& folded) {
    records.clear();
    if (groups == nullptr) {
      records.assign(sorted.positions.begin() + static_cast<std::ptrdiff_t>(sorted.starts[g]),
                     sorted.positions.begin() + static_cast<std::ptrdiff_t>(sorted.starts[g + 1]));
      return;
    }
    for (std::size_t i = groups->starts[g]; i < groups->starts[g + 1]; ++i)
      records.push_back(groups->members[i]);
    if (records.size() < 2) return;
    std::sort(records.begin(), records.end());
    if (!folded[0].empty()) return;
    const std::string& name = users[records.front()].callsign;
    for (std::size_t record : records)
      if (users[record].callsign != name) {
        folded = {name, users[record].callsign};
        break;
      }
  };
  // The first record of the station some rows ahead.
  auto record_ahead = [&](std::size_t g) {
    return groups != nullptr ? groups->members[groups->starts[g]]
                             : sorted.positions[sorted.starts[g]];
  };

  out += "<section id=\"comandi\">\n<h2>Comandi delle stazioni</h2>\n";
  page_table table(out, "t-comandi",
                   "I comandi di ogni stazione per tipo, in ordine di nominativo, ciascuna con le "
                   "sue righe di tutte le porte sommate",
                   std::move(columns), station_count, true, true);
  // The rows of the stations from `first` to `end` into `rows`, their sums
  // added to `totals`.
  const auto write_rows = [&](page_table& rows, std::size_t first, std::size_t end,
                              std::vector<int64_t>& totals, std::array<std::string_view, 2>& folded,
                              const std::function<void()>& after_row) {
    std::vector<std::size_t> records;
    std::vector<int64_t> values(kinds.size());
    // The records are read in callsign order, all over the tables: those
    // some rows ahead are asked for early.
    constexpr std::size_t ahead = 16;
    for (std::size_t g = first; g < end; ++g) {
      std::fill(values.begin(), values.end(), 0);
      if (g + ahead < end) {
        const std::size_t position = record_ahead(g + ahead);
        if (position < state.detail.station_rows.size())
          prefetch(&state.detail.station_rows[position]);
        prefetch(&users[position]);  // its callsign, a short string, lies in it
        prefetch(reinterpret_cast<const char*>(&users[position]) + 64);
      }
      records_of(g, records, folded);
      for (std::size_t record : records) {
        const station_commands done = commands.commands(record);
        for (std::size_t k = 0; k < kinds.size(); ++k) values[k] += done.count(kinds[k]);
      }
      for (std::size_t k = 0; k < values.size(); ++k) totals[k] += values[k];
      rows.row(users[records.front()].callsign, values);
      if (after_row) after_row();
    }
  };
  std::vector<int64_t> totals(kinds.size(), 0);
  // The rows of many stations in two halves, the second made on a thread
  // beside the first: on a port of half a million stations the rows took
  // more than a third of the page's time. The second half's rows are all
  // compact ones; its text is handed on in pieces as they fill, so that no
  // more of it is held at once than when the rows are made one by one.
  // Both halves hold more than the first rows, which are whole ones.
  const std::size_t half = station_count >= std::max(split_from, 2 * first_table_rows + 2)
                               ? station_count / 2
                               : station_count;
  std::vector<std::string> pieces;
  std::vector<int64_t> later_totals(kinds.size(), 0);
  std::array<std::string_view, 2> later_folded;
  std::string part_text;
  page_table part(part_text, table);
  edge::background_job later;
  if (half < station_count)
    later.start([&] {
      constexpr std::size_t piece = 256 * 1024;
      write_rows(part, half, station_count, later_totals, later_folded, [&] {
        if (part_text.size() < piece) return;
        pieces.push_back(std::move(part_text));
        part_text = std::string();
        part_text.reserve(piece + 4096);
      });
      pieces.push_back(std::move(part_text));
    });
  write_rows(table, 0, half, totals, folded, nullptr);
  if (half < station_count) {
    later.finish();
    for (std::string& text : pieces) {
      table.add_compact_text(text);
      std::string().swap(text);
    }
    table.add_part(part);
    for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += later_totals[k];
    if (folded[0].empty()) folded = later_folded;
  }
  table.total_row("Tutte le stazioni", totals);
  table.end();
  out += "<p class=\"note\">Download e upload: YAPP e gli altri trasferimenti di file; file "
         "server: gli altri comandi D (DIR, CD, TYPE, LIST, ...); liste: i comandi ML;";
  out += " altri: gli altri comandi M, D e Y";
  if (show_forward) out += "; i messaggi in forward sono nella statistica forward di ogni porta";
  out += ".";
  if (!folded[0].empty())
    out += " I nominativi che differiscono solo per maiuscole e minuscole, come " +
           html_name(folded[0]) + " e " + html_name(folded[1]) +
           ", sono una stazione sola, mentre le tabelle delle porte li tengono su righe separate.";
  out += "</p>\n";
  out += "</section>\n";
}

}  // namespace morvek
