#include "history/week_history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "console/console.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "scan/line_reader.h"
#include "scan/log_files.h"
#include "scan/log_line.h"
#include "scan/log_names.h"
#include "tables/user_stats.h"

namespace morvek {

using edge::file_identity;
using edge::identity_of;
using edge::path_in_directory;
using edge::strprintf;

std::string iso_date(calendar_date date) {
  return strprintf("%04d-%02d-%02d", static_cast<int>(date / 10000),
                   static_cast<int>(date / 100 % 100), static_cast<int>(date % 100));
}

std::vector<history_row> week_history::rows() const {
  std::vector<history_row> rows;
  rows.reserve(weeks.size());
  for (const history_week& week : weeks) rows.push_back(week.row);
  return rows;
}

namespace {

// The scan's screen, which nobody sees while the history is read.
class quiet_screen final : public console {
 public:
  void print(std::string_view) override {}
};

// What a week's lines give the tables: the stations' records, whose
// callsigns the row counts. The downloads and the PG programs are counted in
// the totals, and their own tables are of no use to a row.
class history_events final : public scan_events {
 public:
  explicit history_events(run_state& state) : state_(state) {}
  void update_user_stats(std::string_view entry, char kind, int32_t size) override {
    morvek::update_user_stats(state_.tables, state_.config, state_.message,
                              state_.scan.current_minute, entry, kind, size, users_);
  }
  void record_download(std::string_view, std::string_view) override {}
  void record_pg_use(std::string_view) override {}

 private:
  run_state& state_;
  user_entry_cache users_;
};

// A weekly log of the folder, and how the dates of its lines are known.
struct log_source {
  std::string name;
  std::string path;
  calendar_date file_date = 0;
  // fbblogYY.WW with a number the BBS writes: its year, and the days it can
  // hold; otherwise no year, and the lines are dated by the file's date.
  bool named_week = false;
  int64_t year = 0;
  std::vector<week_part> parts;
  calendar_date order = 0;  // the first day it may hold, for the order of reading
};

// The last date of `month`/`day` on or before `reference`.
std::optional<calendar_date> date_before(calendar_date reference, int32_t month, int32_t day) {
  int64_t year = reference / 10000;
  if (month * 100 + day > reference % 10000) --year;
  return line_date(year, month, day);
}

// The weekly logs of the folder, each file once: of two names of one week
// of the BBS (fbblog26.51 and FBBLOG26.51), the one spelled as the BBS
// spells it, else the first in name order; of two names of one file (a
// link), one of the BBS's week names before an older name, else the first.
std::vector<log_source> list_sources(const std::string& log_dir) {
  std::vector<log_source> named, other;
  std::map<std::pair<int64_t, int>, std::size_t> weeks;  // (year, week) -> position in named
  for (const log_candidate& candidate : list_log_candidates(log_dir)) {
    log_source source;
    source.name = candidate.name;
    source.path = path_in_directory(log_dir, candidate.name);
    source.file_date = candidate.date;
    std::optional<bbs_week_file> file = week_file_named(candidate.name, candidate.date);
    if (!file) {
      other.push_back(std::move(source));
      continue;
    }
    source.named_week = true;
    source.year = file->year;
    source.parts = parts_of(*file);
    auto [at, added] = weeks.emplace(std::make_pair(file->year, file->week), named.size());
    if (added)
      named.push_back(std::move(source));
    else if (named[at->second].name != file->name() && candidate.name == file->name())
      named[at->second] = std::move(source);
  }
  std::vector<log_source> sources;
  std::vector<file_identity> identities;
  for (std::vector<log_source>* list : {&named, &other}) {
    for (log_source& source : *list) {
      if (std::optional<file_identity> identity = identity_of(source.path)) {
        if (std::find(identities.begin(), identities.end(), *identity) != identities.end())
          continue;
        identities.push_back(*identity);
      }
      sources.push_back(std::move(source));
    }
  }
  return sources;
}

// The week that a log was last written in, by its date.
std::optional<day_range> last_written(const log_source& source, calendar_date today) {
  if (!is_valid_date(source.file_date)) return std::nullopt;
  if (!source.named_week)
    return week_of(is_valid_date(today) ? std::min(source.file_date, today) : source.file_date);
  std::optional<bbs_week_file> file = week_file_named(source.name, source.file_date);
  if (!file) return std::nullopt;
  return week_last_written(*file, source.file_date);
}

// The tables of one week's lines of one file, all of one year.
struct week_part_scan {
  week_part_scan(const settings& config, const edge::clock_source& clock, const day_range& days,
                 int64_t line_year)
      : week(days),
        year(line_year),
        state(state_for(config)),
        events(state),
        handler(state, screen, clock, events) {
    handler.set_period({true, line_year, days});
  }

  // The handler takes the names of the ports from the settings at once.
  static run_state state_for(const settings& config) {
    run_state state;
    state.config = config;
    state.options.weekly_mode = true;
    state.options.hide_progress = true;
    return state;
  }

  day_range week;
  int64_t year;
  run_state state;
  quiet_screen screen;
  history_events events;
  log_line_handler handler;
};

// What the weeks of the history gather, part by part.
struct week_total {
  history_row row;
  std::vector<uint64_t> stations;  // ascending
  bool unreadable = false;
};

void add_part(week_total& total, const week_part_scan& part, const std::string& file) {
  const history_row row = week_history_row(part.state);
  history_row& sum = total.row;
  for (std::size_t port = 0; port < sum.connections.size(); ++port)
    sum.connections[port] += row.connections[port];
  sum.lines += row.lines;
  sum.messages_written += row.messages_written;
  sum.messages_read += row.messages_read;
  sum.messages_killed += row.messages_killed;
  sum.forwarded_in += row.forwarded_in;
  sum.forwarded_out += row.forwarded_out;
  sum.downloads += row.downloads;
  sum.uploads += row.uploads;
  if (std::find(sum.files.begin(), sum.files.end(), file) == sum.files.end())
    sum.files.push_back(file);
  const std::vector<uint64_t> keys = week_station_keys(part.state);
  std::vector<uint64_t> joined;
  joined.reserve(total.stations.size() + keys.size());
  std::set_union(total.stations.begin(), total.stations.end(), keys.begin(), keys.end(),
                 std::back_inserter(joined));
  total.stations.swap(joined);
}

// The month and day of a line, as the line handler reads them; false for a
// line it does not decode.
bool month_and_day(std::string_view line, int32_t& month, int32_t& day) {
  if (line.size() >= 4 && line[0] >= '0' && line[0] <= '9' && line[1] >= '0' && line[1] <= '9' &&
      line[2] >= '0' && line[2] <= '9' && line[3] >= '0' && line[3] <= '9') {
    month = (line[0] - '0') * 10 + (line[1] - '0');
    day = (line[2] - '0') * 10 + (line[3] - '0');
    return true;
  }
  log_fields fields;
  if (!decode_log_line(line, fields)) return false;
  month = fields.month;
  day = fields.day;
  return true;
}

class history_reader {
 public:
  history_reader(const settings& config, calendar_date today, const edge::clock_source& clock)
      : config_(config), today_(today), clock_(clock) {}

  week_history read() {
    std::vector<log_source> sources = list_sources(config_.log_dir);
    if (!choose_window(sources)) return {};
    // The files of the BBS's week names first, so that the days they hold
    // are known when the files of the older names are read.
    std::vector<const log_source*> order;
    for (const log_source& source : sources)
      if (holds_window_days(source)) order.push_back(&source);
    std::sort(order.begin(), order.end(), [](const log_source* a, const log_source* b) {
      if (a->named_week != b->named_week) return a->named_week;
      if (a->order != b->order) return a->order < b->order;
      return a->name < b->name;
    });
    for (const log_source* source : order) read_source(*source);
    return gather();
  }

 private:
  // The newest week a log was last written in, and the weeks before it.
  bool choose_window(std::vector<log_source>& sources) {
    std::optional<calendar_date> newest;
    for (const log_source& source : sources) {
      std::optional<day_range> week = last_written(source, today_);
      if (week && (!newest || week->first > *newest)) newest = week->first;
    }
    if (!newest) return false;
    if (is_valid_date(today_)) newest = std::min(*newest, week_of(today_).first);
    window_ = {add_days(*newest, -7 * (history_weeks - 1)), add_days(*newest, 6)};
    for (log_source& source : sources) {
      source.order = add_days(source.file_date, -6);
      for (const week_part& part : source.parts) {
        if (part.days.last >= window_.first) {
          source.order = std::max(part.days.first, window_.first);
          break;
        }
      }
    }
    return true;
  }

  bool holds_window_days(const log_source& source) const {
    if (!is_valid_date(source.file_date)) return false;
    if (!source.named_week) return source.file_date >= window_.first;
    for (const week_part& part : source.parts)
      if (part.days.last >= window_.first && part.days.first <= window_.last) return true;
    return false;
  }

  // The full date of a line of `source`, when it counts in the history.
  std::optional<calendar_date> date_in(const log_source& source, int32_t month,
                                       int32_t day) const {
    std::optional<calendar_date> date =
        source.named_week ? line_date(source.year, month, day) : date_before(source.file_date, month, day);
    if (!date || !window_.contains(*date)) return std::nullopt;
    if (source.named_week) {
      for (const week_part& part : source.parts)
        if (part.days.contains(*date)) return date;
      return std::nullopt;
    }
    if (std::binary_search(named_days_.begin(), named_days_.end(), *date)) return std::nullopt;
    return date;
  }

  week_part_scan& part_for(std::vector<std::unique_ptr<week_part_scan>>& parts,
                           calendar_date date) {
    const day_range week = week_of(date);
    const int64_t year = date / 10000;
    for (auto& part : parts)
      if (part->week == week && part->year == year) return *part;
    parts.push_back(std::make_unique<week_part_scan>(config_, clock_, week, year));
    return *parts.back();
  }

  // The weeks `source` may hold within the history.
  std::vector<calendar_date> weeks_of(const log_source& source) const {
    std::vector<calendar_date> weeks;
    if (source.named_week) {
      for (const week_part& part : source.parts)
        if (window_.contains(part.week.first)) weeks.push_back(part.week.first);
    } else if (window_.contains(source.file_date)) {
      weeks.push_back(week_of(source.file_date).first);
    }
    return weeks;
  }

  void read_source(const log_source& source) {
    line_reader reader(source.path);
    if (!reader.is_open()) {
      unreadable(source, false, reader.error());
      return;
    }
    ++files_read_;
    std::vector<std::unique_ptr<week_part_scan>> parts;
    std::vector<calendar_date> days;  // of an fbblog file, those it has lines of
    std::string_view line;
    int32_t last_month = -1000, last_day = -1000;
    week_part_scan* target = nullptr;  // of the last month and day; null: not counted
    while (reader.next(line)) {
      const bool may_hold_nul = reader.line_may_hold_nul();
      int32_t month = 0, day = 0;
      if (!month_and_day(line, month, day)) continue;
      if (month != last_month || day != last_day) {
        last_month = month;
        last_day = day;
        target = nullptr;
        if (std::optional<calendar_date> date = date_in(source, month, day)) {
          target = &part_for(parts, *date);
          if (source.named_week && (days.empty() || days.back() != *date)) days.push_back(*date);
        }
      }
      if (target != nullptr) target->handler.handle_log_line(line, may_hold_nul);
    }
    const bool failed = reader.failed();
    for (const auto& part : parts) {
      if (part->state.totals.lines_counted == 0) continue;
      add_part(weeks_[part->week.first], *part, source.name);
    }
    parts.clear();
    if (source.named_week) {
      named_days_.insert(named_days_.end(), days.begin(), days.end());
      std::sort(named_days_.begin(), named_days_.end());
      named_days_.erase(std::unique(named_days_.begin(), named_days_.end()), named_days_.end());
    }
    if (failed) unreadable(source, true, reader.error());
  }

  void unreadable(const log_source& source, bool opened, int error) {
    unreadable_.push_back({source.name, source.path,
                           std::strerror(error != 0 ? error : EIO), opened});
    for (calendar_date week : weeks_of(source)) {
      week_total& total = weeks_[week];
      total.unreadable = true;
      total.row.unreadable.push_back(source.name);
    }
  }

  // The rows, from the newest week with lines (or a log that could not be
  // read) to the oldest, and the stations new in each.
  week_history gather() {
    week_history history;
    history.unreadable = std::move(unreadable_);
    history.files_read = files_read_;
    auto shown = [](const week_total& total) { return total.row.lines > 0 || total.unreadable; };
    std::optional<calendar_date> first, last;
    for (const auto& [week, total] : weeks_) {
      if (!shown(total)) continue;
      if (!first) first = week;
      last = week;
    }
    if (!first) return history;
    std::vector<uint64_t> seen;
    std::vector<history_week> weeks;
    for (calendar_date sunday = *first; sunday <= *last; sunday = add_days(sunday, 7)) {
      history_week week;
      week.days = {sunday, add_days(sunday, 6)};
      auto found = weeks_.find(sunday);
      if (found != weeks_.end()) {
        week_total& total = found->second;
        week.row = std::move(total.row);
        std::vector<uint64_t> fresh;
        std::set_difference(total.stations.begin(), total.stations.end(), seen.begin(),
                            seen.end(), std::back_inserter(fresh));
        week.row.stations = static_cast<int64_t>(total.stations.size());
        week.row.new_stations = static_cast<int64_t>(fresh.size());
        std::vector<uint64_t> joined;
        joined.reserve(seen.size() + fresh.size());
        std::merge(seen.begin(), seen.end(), fresh.begin(), fresh.end(),
                   std::back_inserter(joined));
        seen.swap(joined);
        total.stations = {};
      }
      week.row.week = iso_date(sunday);
      week.row.number = sunday_week_number(sunday);
      week.row.last_day = iso_date(week.days.last);
      week.row.in_progress = week.days.contains(today_);
      history.lines += week.row.lines;
      weeks.push_back(std::move(week));
    }
    history.stations = static_cast<int64_t>(seen.size());
    history.weeks.assign(std::make_move_iterator(weeks.rbegin()),
                         std::make_move_iterator(weeks.rend()));
    return history;
  }

  const settings& config_;
  calendar_date today_;
  const edge::clock_source& clock_;
  day_range window_;
  std::map<calendar_date, week_total> weeks_;  // by Sunday
  std::vector<calendar_date> named_days_;      // ascending
  std::vector<unreadable_log> unreadable_;
  int64_t files_read_ = 0;
};

}  // namespace

week_history read_week_history(const settings& config, calendar_date today,
                               const edge::clock_source& clock) {
  return history_reader(config, today, clock).read();
}

}  // namespace morvek
