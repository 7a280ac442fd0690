#include "page/activity_charts.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "edge/ascii_case.h"
#include "page/html_text.h"
#include "page/page_charts.h"
#include "page/station_groups.h"
#include "report/report.h"
#include "tables/sort_keys.h"
#include "edge/prefetch.h"

namespace morvek {

using edge::fold_ascii;
using edge::folded;

namespace {

// How many entries a chart of stations or files shows: a page of thousands
// of stations still opens at once.
constexpr std::size_t chart_entries = 10;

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

// The same kept while the entries are made one by one, none of them held:
// the entries that top_entries gives, in its order, as its order has no
// two entries alike (no two stations have one name).
template <typename Rank>
class top_keeper {
 public:
  explicit top_keeper(Rank rank) : rank_(rank) {}
  void offer(const named_total& entry) {
    if (rank_(entry) <= 0) return;
    if (kept_.size() == chart_entries && !before(entry, kept_.back())) return;
    auto at = std::upper_bound(kept_.begin(), kept_.end(), entry,
                               [this](const named_total& a, const named_total& b) { return before(a, b); });
    kept_.insert(at, entry);
    if (kept_.size() > chart_entries) kept_.pop_back();
  }
  const std::vector<named_total>& entries() const { return kept_; }

 private:
  bool before(const named_total& a, const named_total& b) const {
    if (rank_(a) != rank_(b)) return rank_(a) > rank_(b);
    return compare_keys(std::string(a.name).c_str(), std::string(b.name).c_str()) < 0;
  }
  Rank rank_;
  std::vector<named_total> kept_;
};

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

// The totals of the stations, and the first two callsigns seen that differ
// only in letter case (empty when there were none).
struct station_totals {
  std::vector<named_total> totals;  // not made when only the tops are asked for
  // The first of the stations by their first total, their second, both.
  std::vector<named_total> top_first, top_second, top_both;
  std::string_view folded_first, folded_second;
};

// The records of the given positions added up by callsign (ASCII case
// folded), each under the callsign of its first record.
template <typename First, typename Second>
station_totals by_callsign(const std::vector<user_record>& users,
                           const record_positions& positions, First first, Second second) {
  station_totals result;
  std::vector<named_total>& totals = result.totals;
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
    if (!added && result.folded_first.empty() && total.name != user.callsign) {
      result.folded_first = total.name;
      result.folded_second = user.callsign;
    }
    total.first += first(user);
    total.second += second(user);
  }
  return result;
}

// The same from the groups of `positions` made beforehand: each station's
// name is that of its first record in `positions`, and the callsigns told
// are the first record whose callsign differs from its station's first
// and the station's (activity_charts_test holds the two ways equal).
template <typename First, typename Second>
station_totals grouped_totals(const std::vector<user_record>& users,
                              const callsign_groups& groups, First first, Second second,
                              bool every_station) {
  station_totals result;
  if (every_station) result.totals.reserve(groups.size());
  top_keeper<int64_t (*)(const named_total&)> by_first(first_of), by_second(second_of),
      by_both(both_of);
  const auto& members = groups.members;
  if (groups.folded) {
    result.folded_first = users[groups.folded_first].callsign;
    result.folded_second = users[groups.folded_second].callsign;
  }
  constexpr std::size_t ahead = 16;  // the records are read in callsign order, all over the table
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::size_t start = groups.starts[g], end = groups.starts[g + 1];
    if (start + ahead < members.size()) {
      const char* record = reinterpret_cast<const char*>(&users[members[start + ahead]]);
      edge::prefetch(record);
      edge::prefetch(record + 64);
    }
    const user_record& head = users[members[start]];
    named_total total{head.callsign, 0, 0};
    for (std::size_t i = start; i < end; ++i) {
      const user_record& user = users[members[i]];
      total.first += first(user);
      total.second += second(user);
    }
    by_first.offer(total);
    by_second.offer(total);
    by_both.offer(total);
    if (every_station) result.totals.push_back(total);
  }
  result.top_first = by_first.entries();
  result.top_second = by_second.entries();
  result.top_both = by_both.entries();
  return result;
}

// by_callsign, through the groups when the callsigns make them; the
// totals of every station only with `every_station`, the tops always.
template <typename First, typename Second>
station_totals station_sums(const std::vector<user_record>& users,
                            const record_positions& positions, const callsign_groups* made,
                            First first, Second second, bool every_station = false) {
  if (made != nullptr) return grouped_totals(users, *made, first, second, every_station);
  callsign_groups groups;
  if (group_by_callsign(users, positions, groups))
    return grouped_totals(users, groups, first, second, every_station);
  station_totals result = by_callsign(users, positions, first, second);
  result.top_first = top_entries(result.totals, first_of);
  result.top_second = top_entries(result.totals, second_of);
  result.top_both = top_entries(result.totals, both_of);
  return result;
}

// What a chart of stations says beside it: that each station is the sum of
// its rows on every port, and which calls were added up as one.
std::string sums_note(const station_totals& stations) {
  std::string note = "Ogni stazione somma le sue righe di tutte le porte";
  if (stations.folded_first.empty()) return note + ".";
  note += "; i nominativi che differiscono solo per maiuscole e minuscole, come " +
          html_name(stations.folded_first) + " e " + html_name(stations.folded_second) +
          ", sono sommati, mentre le tabelle delle porte li tengono su righe separate.";
  return note;
}

template <typename Value>
bar_chart single_series_chart(const char* id, const char* title, const char* category,
                              const char* value, const std::vector<named_total>& entries,
                              Value value_of) {
  bar_chart chart{id, title, category, value, {value}, {1}, {}, false, {}};
  for (const named_total& entry : entries)
    chart.bars.push_back({trimmed(entry.name), {value_of(entry)}});
  return chart;
}

}  // namespace

std::string charts_section(const run_state& state, const port_pages& ports, bool show_forward,
                           const counted_walk* files) {
  return charts_section(state, ports, show_forward, files, nullptr);
}

std::string charts_section(const run_state& state, const port_pages& ports, bool show_forward,
                           const counted_walk* files, const callsign_groups* listed_groups) {
  const settings& config = state.config;
  const activity_totals& totals = state.totals;
  const std::vector<user_record>& users = state.tables.user_list;
  std::string charts;
  bool patterns = false;

  bar_chart per_port{"g-porte", "Connessioni per porta, in ordine di porta", "Porta",
                     "Connessioni", {}, {1}, {}, false, {}};
  for (int port = 0; port < port_count; ++port)
    if (int32_t count = totals.port_connections[static_cast<std::size_t>(port)]; count > 0)
      per_port.bars.push_back({port_label(config, port), {count}});
  if (!per_port.bars.empty()) charts += horizontal_bar_chart(per_port);

  // The hours, each port a colour and a pattern of its own.
  bar_chart per_hour{"g-ore",
                     "Connessioni per ora del giorno, dalle 0 alle 23, con le porte una dopo "
                     "l'altra",
                     "Ora",
                     "Connessioni",
                     {},
                     {},
                     {},
                     false,
                     {}};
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
    charts += column_or_row_chart(per_hour);
    patterns = patterns || per_hour.series.size() > 1;
  }

  // The stations as the port lists hold them, added up over the ports.
  record_positions listed, forward;
  for (int port = 1; port < port_count; ++port) {
    if (!ports.shown[static_cast<std::size_t>(port)]) continue;
    const port_summary& summary = ports.summaries[static_cast<std::size_t>(port)];
    // The groups made beforehand are those of the lists' records.
    if (listed_groups == nullptr)
      listed.insert(listed.end(), summary.listed.begin(), summary.listed.end());
    forward.insert(forward.end(), summary.forward.begin(), summary.forward.end());
  }
  // Connections and minutes of each station, added up once for both charts.
  const station_totals stations = station_sums(
      users, listed, listed_groups, [](const user_record& u) { return int64_t{u.connections}; },
      [](const user_record& u) { return int64_t{u.connect_minutes}; });
  const std::vector<named_total>& by_connections = stations.top_first;
  if (!by_connections.empty()) {
    bar_chart chart = single_series_chart(
        "g-cnx", "Le dieci stazioni con più connessioni, dalla prima (a pari numero, in ordine "
        "di nominativo)",
        "Stazione", "Connessioni", by_connections, first_of);
    chart.note_html = sums_note(stations);
    charts += horizontal_bar_chart(chart);
  }
  const std::vector<named_total>& by_minutes = stations.top_second;
  if (!by_minutes.empty()) {
    bar_chart chart = single_series_chart(
        "g-min", "Le dieci stazioni con più minuti di connessione, dalla prima (a pari numero, "
        "in ordine di nominativo)",
        "Stazione", "Minuti", by_minutes, second_of);
    chart.note_html = sums_note(stations);
    charts += horizontal_bar_chart(chart);
  }

  if (show_forward) {
    const station_totals partners_totals = station_sums(
        users, forward, nullptr, [](const user_record& u) { return int64_t{u.received_count}; },
        [](const user_record& u) { return int64_t{u.sent_count}; });
    const std::vector<named_total>& partners = partners_totals.top_both;
    if (!partners.empty()) {
      bar_chart chart{"g-fwd",
                      "Messaggi ricevuti e inviati per partner di forward, in ordine di "
                      "ricevuti più inviati",
                      "Partner",
                      "Messaggi",
                      {"Ricevuti da", "Inviati a"},
                      {1, 2},
                      {},
                      false,
                      {}};
      for (const named_total& partner : partners)
        chart.bars.push_back({trimmed(partner.name), {partner.first, partner.second}});
      chart.note_html = sums_note(partners_totals);
      charts += horizontal_bar_chart(chart);
      patterns = true;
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
      charts += horizontal_bar_chart(single_series_chart(
          "g-file", "I file più prelevati, dal primo (a pari numero, in ordine di nome)", "File",
          "Prelievi", most, first_of));
  }

  if (charts.empty()) return {};
  std::string out = "<section id=\"grafici\">\n<h2>Grafici</h2>\n";
  if (patterns) out += chart_patterns();
  out += "<div class=\"charts\">\n" + charts + "</div>\n</section>\n";
  return out;
}

station_sums_seen station_sums_of(const std::vector<user_record>& users,
                                  const record_positions& positions, bool grouped) {
  auto connections = [](const user_record& u) { return int64_t{u.connections}; };
  auto minutes = [](const user_record& u) { return int64_t{u.connect_minutes}; };
  station_totals totals;
  if (grouped) {
    totals = station_sums(users, positions, nullptr, connections, minutes, true);
  } else {
    totals = by_callsign(users, positions, connections, minutes);
    totals.top_first = top_entries(totals.totals, first_of);
    totals.top_second = top_entries(totals.totals, second_of);
    totals.top_both = top_entries(totals.totals, both_of);
  }
  std::vector<named_total> sorted = totals.totals;
  std::sort(sorted.begin(), sorted.end(),
            [](const named_total& a, const named_total& b) { return a.name < b.name; });
  station_sums_seen seen;
  for (const named_total& total : sorted) {
    seen.names.emplace_back(total.name);
    seen.connections.push_back(total.first);
    seen.minutes.push_back(total.second);
  }
  for (const auto* top : {&totals.top_first, &totals.top_second, &totals.top_both}) {
    seen.tops.emplace_back();
    for (const named_total& total : *top) seen.tops.back().emplace_back(total.name);
  }
  seen.folded_first = std::string(totals.folded_first);
  seen.folded_second = std::string(totals.folded_second);
  return seen;
}

}  // namespace morvek
