#include "history/week_history.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "console/console.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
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
// callsigns the row counts (ARowIsWhatTheScanOfItsWeekCounts holds the rows
// equal to the scan's tables). The downloads and the PG programs are counted in
// the totals, and their own tables are of no use to a row.
class history_events final : public scan_events {
 public:
  explicit history_events(run_state& state) : state_(state) {}
  // Of a station's events the first makes its record; what the later ones
  // count in it (and in the stations over the attempt limit) is of no use
  // to a row, which takes the callsigns of the records and the handler's
  // totals. An entry the cache knows has its record: nothing to do.
  void update_user_stats(std::string_view entry, char kind, int32_t size) override {
    std::size_t position;
    if (users_.find(entry, position)) return;
    morvek::update_user_stats(state_.tables, state_.config, state_.message,
                              state_.scan.current_minute, entry, kind, size, users_);
  }
  void record_download(std::string_view, std::string_view) override {}
  void record_pg_use(std::string_view) override {}
  // A row counts messages by their kind alone: their sizes and classes are
  // of no use to it, and their texts are not read.
  bool reads_every_message() const override { return false; }
  bool reads_messages() const override { return false; }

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

// The row of one week's lines of one file, and its stations.
struct part_row {
  calendar_date week = 0;  // its Sunday
  history_row row;
  std::vector<uint64_t> stations;  // ascending
};

part_row row_of(const week_part_scan& part) {
  return {part.week.first, week_history_row(part.state), week_station_keys(part.state)};
}

void add_part(week_total& total, const part_row& part, const std::string& file) {
  const history_row& row = part.row;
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
  const std::vector<uint64_t>& keys = part.stations;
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

// A log's lines sorted into the tables of the weeks they count in, as they
// come from the file.
class line_sorter {
 public:
  line_sorter(const settings& config, const edge::clock_source& clock)
      : config_(config), clock_(clock) {}

  // One line of the file.
  template <typename date_of>
  void line(std::string_view line, bool may_hold_nul, const log_source& source,
            const date_of& date_in) {
    int32_t month = 0, day = 0;
    if (!month_and_day(line, month, day)) return;
    if (month != last_month_ || day != last_day_) {
      last_month_ = month;
      last_day_ = day;
      target_ = nullptr;
      if (std::optional<calendar_date> date = date_in(source, month, day)) {
        target_ = &part_for(*date);
        if (source.named_week && (days_.empty() || days_.back() != *date)) days_.push_back(*date);
      }
    }
    if (target_ != nullptr) target_->handler.handle_log_line(line, may_hold_nul);
  }

  // The rows of the weeks with lines counted, the tables gone.
  std::vector<part_row> rows() {
    std::vector<part_row> rows;
    for (const auto& part : parts_)
      if (part->state.totals.lines_counted > 0) rows.push_back(row_of(*part));
    parts_.clear();
    return rows;
  }
  // The days the file has lines of, for a file of the BBS's week names.
  const std::vector<calendar_date>& days() const { return days_; }

 private:
  week_part_scan& part_for(calendar_date date) {
    const day_range week = week_of(date);
    const int64_t year = date / 10000;
    for (auto& part : parts_)
      if (part->week == week && part->year == year) return *part;
    parts_.push_back(std::make_unique<week_part_scan>(config_, clock_, week, year));
    return *parts_.back();
  }

  const settings& config_;
  const edge::clock_source& clock_;
  std::vector<std::unique_ptr<week_part_scan>> parts_;
  std::vector<calendar_date> days_;
  int32_t last_month_ = -1000, last_day_ = -1000;
  week_part_scan* target_ = nullptr;  // of the last month and day; null: not counted
};

// What a file is, to tell whether it changed: its identity, length and
// time of change.
struct file_stamp {
  file_identity identity;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  bool operator==(const file_stamp& other) const {
    return identity == other.identity && size == other.size && modified == other.modified;
  }
};

std::optional<file_stamp> stamp_of(const std::string& path) {
  std::optional<file_identity> identity = identity_of(path);
  if (!identity) return std::nullopt;
  std::error_code problem;
  file_stamp stamp;
  stamp.identity = *identity;
  stamp.size = std::filesystem::file_size(path, problem);
  if (problem) return std::nullopt;
  stamp.modified = std::filesystem::last_write_time(path, problem);
  if (problem) return std::nullopt;
  return stamp;
}

// The folder as the history saw it: every log's name, path and date.
struct folder_view {
  std::vector<std::string> names, paths;
  std::vector<calendar_date> dates;
  std::vector<std::optional<file_identity>> identities;
  bool operator==(const folder_view& other) const {
    return names == other.names && paths == other.paths && dates == other.dates &&
           identities == other.identities;
  }
};

folder_view view_of(const std::vector<log_source>& sources) {
  folder_view view;
  for (const log_source& source : sources) {
    view.names.push_back(source.name);
    view.paths.push_back(source.path);
    view.dates.push_back(source.file_date);
    view.identities.push_back(identity_of(source.path));
  }
  return view;
}

// What the reading of one log gave, kept until its turn: the logs are
// read at once on several threads, and added to the history one after the
// other in their order, as when they were read so (the order of the names in
// the rows, and the days of the BBS's week names that the older names leave
// out, come from it).
struct log_reading {
  bool done = false;
  bool early = false;  // read while the scan ran: looked at again before it counts
  std::optional<file_stamp> stamp;  // of the file before it was read
  bool opened = false;
  bool failed = false;
  int error = 0;
  std::vector<part_row> rows;
  std::vector<calendar_date> days;
  std::exception_ptr thrown;  // thrown again at its turn, as it was thrown then
};

// The logs read at once beside the scan. Each thread holds the tables of
// the file it reads, some 5 MiB of a 1,000,000-line week's: a year of such
// weeks reads in 1.9 s on two threads beside the scan, 1.35 on three and
// 1.1 on four, at a peak of 30, 37 and 40 MiB (20 on the scan's thread
// alone, 4.4 s).
constexpr unsigned most_reading_threads = 3;

unsigned reading_threads(std::size_t logs) {
  unsigned threads = std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  threads = std::min(threads, most_reading_threads);
  return static_cast<unsigned>(std::min<std::size_t>(threads, logs));
}

}  // namespace

class history_reader {
 public:
  history_reader(const settings& config, calendar_date today, const edge::clock_source& clock,
                 const history_work& work)
      : config_(config), today_(today), clock_(clock), work_(work) {
    sources_ = list_sources(config_.log_dir);
    have_window_ = choose_window(sources_);
    if (!have_window_) return;
    // The files of the BBS's week names first, so that the days they hold
    // are known when the files of the older names are read.
    for (const log_source& source : sources_)
      if (holds_window_days(source)) order_.push_back(&source);
    std::sort(order_.begin(), order_.end(), [](const log_source* a, const log_source* b) {
      if (a->named_week != b->named_week) return a->named_week;
      if (a->order != b->order) return a->order < b->order;
      return a->name < b->name;
    });
    readings_.resize(order_.size());
  }

  // Given up (the run failed, or the history is read again): the threads
  // stop at their next line or log, and what they read is dropped.
  ~history_reader() {
    stop_.store(true, std::memory_order_relaxed);
    for (auto& job : jobs_) {
      try {
        job->finish();
      } catch (...) {
        // Dropped with what it read.
      }
    }
  }

  week_history read() {
    if (!have_window_) return {};
    finish_reading();
    scan_done();
    for (std::size_t at = 0; at < order_.size(); ++at) {
      const log_source& source = *order_[at];
      log_reading& reading = readings_[at];
      if (!reading.done) {
        read_now(at);
      } else if (reading.early && !(stamp_of(source.path) == reading.stamp)) {
        // Changed since: read as it is now.
        reading = {};
        read_one(source, reading);
      }
      add_reading(source, reading);
    }
    return gather();
  }

  // The listener of the scan's handler for the log at `path`, which the
  // scan reads first: null when the history does not read that log, or
  // when it is of the older names and a file of the BBS's week names is
  // read too (the days those hold, which the older names' lines leave out,
  // are known only once they are read: that log is read after them). The
  // history's logs are read from now on, beside the scan.
  line_listener* listen_to(const std::string& path) {
    if (!have_window_) return nullptr;
    line_listener* listener = take(path);
    start_reading();
    return listener;
  }

  // The scan is done, after `lines_given` lines given to its handler (none
  // known: its log is read again): the lines it reads from now on are none
  // of the log's.
  void scan_done(std::optional<int64_t> lines_given = std::nullopt) {
    if (taken_ != nullptr) taken_->seal(lines_given);
  }

  // Whether what was read beside the scan is what the history would read
  // now: the folder is as it was; and when the scan's lines were taken,
  // the scan read the log whole and it is as it was then. A history not
  // begun beside a scan is read afresh.
  bool still_holds() {
    if (!started_) return false;
    if (taken_ != nullptr) {
      scan_done();
      if (taken_->periods < 1 || taken_->lines == 0) return false;
      std::optional<file_stamp> now = stamp_of(taken_->source->path);
      if (!now || !(*now == taken_->stamp)) return false;
    }
    return view_of(list_sources(config_.log_dir)) == folder_;
  }

 private:
  // The log that the scan reads first, as the scan reads it: the lines
  // between its first set_period and its next (the scan reads a file whole
  // or not at all, and a run whose scan fails has no history). The history
  // reads that log itself, on a thread beside the scan, as it reads the
  // others: copying the scan's lines to a thread of the history's, as the
  // history once took them, costs the scan's thread about what counting
  // them there cost it, while reading the file again from the system's
  // cache costs it nothing. The scan tells only that it read the log whole;
  // the history counts the log as taken when the scan did and the log is
  // as it was when the history read it.
  struct taken_log final : public line_listener {
    taken_log(const log_source& log, const file_stamp& file, folder_view view)
        : source(&log), stamp(file), folder(std::move(view)) {}
    void period_set(int64_t lines_given) override {
      if (sealed) return;
      ++periods;
      if (periods == 1) first_line = lines_given;
      if (periods == 2) lines = lines_given - first_line;
    }
    // The lines of the first period, when it is still open, end at the
    // scan's end; unknown, none are counted.
    void seal(std::optional<int64_t> lines_given) {
      if (sealed) return;
      sealed = true;
      if (periods == 1) lines = lines_given ? *lines_given - first_line : 0;
    }

    const log_source* source;
    file_stamp stamp;
    folder_view folder;
    int periods = 0;
    int64_t first_line = 0;  // the handler's count of lines when the first period began
    int64_t lines = 0;       // the lines of the first period
    bool sealed = false;
  };

  line_listener* take(const std::string& path) {
    std::optional<file_stamp> stamp = stamp_of(path);
    if (!stamp) return nullptr;
    const log_source* found = nullptr;
    for (const log_source* source : order_)
      if (identity_of(source->path) == stamp->identity) found = source;
    if (found == nullptr) return nullptr;
    if (!found->named_week)
      for (const log_source* source : order_)
        if (source->named_week) return nullptr;
    taken_ = std::make_unique<taken_log>(*found, *stamp, view_of(sources_));
    return taken_.get();
  }

  // The logs that can be read before any is added to the history: those of
  // the BBS's week names, or, when there are none, those of the older
  // names (which leave out the days that the others hold).
  void start_reading() {
    if (started_) return;  // a second scan's: the threads read already
    started_ = true;
    folder_ = taken_ != nullptr ? taken_->folder : view_of(sources_);
    bool any_named = false;
    for (const log_source* source : order_) any_named = any_named || source->named_week;
    std::vector<std::size_t> positions;
    for (std::size_t at = 0; at < order_.size(); ++at) {
      const log_source* source = order_[at];
      if (source->named_week == any_named) positions.push_back(at);
    }
    begin_batch(std::move(positions), true);
  }

  // The log at `at` and every other not yet read after it that can be read
  // with it: of the BBS's week names, or, those being added, of the older
  // names.
  void read_now(std::size_t at) {
    const bool named = order_[at]->named_week;
    std::vector<std::size_t> positions;
    for (std::size_t next = at; next < order_.size(); ++next) {
      const log_source* source = order_[next];
      if (source->named_week == named && !readings_[next].done) positions.push_back(next);
    }
    begin_batch(std::move(positions), false);
    finish_reading();
  }

  void begin_batch(std::vector<std::size_t> positions, bool early) {
    if (positions.empty()) return;
    batch_ = std::move(positions);
    batch_early_ = early;
    next_.store(0, std::memory_order_relaxed);
    const unsigned threads = work_.threads ? reading_threads(batch_.size()) : 1;
    for (unsigned i = 0; i < threads; ++i) {
      jobs_.push_back(std::make_unique<edge::background_job>());
      jobs_.back()->start([this] { read_batch(); }, work_.threads);
    }
  }

  // On each thread of the batch: the next log no thread has begun, till none
  // is left.
  void read_batch() {
    for (;;) {
      if (stop_.load(std::memory_order_relaxed)) return;
      const std::size_t next = next_.fetch_add(1, std::memory_order_relaxed);
      if (next >= batch_.size()) return;
      const std::size_t at = batch_[next];
      read_one(*order_[at], readings_[at]);
      readings_[at].early = batch_early_;
    }
  }

  // Every thread of the batch ended (or the batch read, without them).
  void finish_reading() {
    std::exception_ptr thrown;
    for (auto& job : jobs_) {
      try {
        job->finish();
      } catch (...) {
        if (!thrown) thrown = std::current_exception();
      }
    }
    jobs_.clear();
    batch_.clear();
    if (thrown) std::rethrow_exception(thrown);
  }

  // A log read whole into the rows of its weeks. Only what stays as it is
  // while the threads read is looked at: the window, the days of the BBS's
  // week names added before the batch, the settings.
  void read_one(const log_source& source, log_reading& reading) const {
    try {
      if (work_.fault) work_.fault(source.name);
      reading.stamp = stamp_of(source.path);
      line_reader reader(source.path);
      reading.opened = reader.is_open();
      if (!reading.opened) {
        reading.error = reader.error();
      } else {
        line_sorter sorter(config_, clock_);
        auto date_of = [this](const log_source& s, int32_t month, int32_t day) {
          return date_in(s, month, day);
        };
        std::string_view line;
        while (reader.next(line)) {
          if (stop_.load(std::memory_order_relaxed)) break;
          sorter.line(line, reader.line_may_hold_nul(), source, date_of);
        }
        reading.failed = reader.failed();
        reading.error = reader.error();
        reading.rows = sorter.rows();
        reading.days = sorter.days();
      }
    } catch (...) {
      reading.thrown = std::current_exception();
    }
    reading.done = true;
  }

  // A log read, at its turn: what it threw is thrown now.
  void add_reading(const log_source& source, const log_reading& reading) {
    if (reading.thrown) std::rethrow_exception(reading.thrown);
    if (!reading.opened) {
      unreadable(source, false, reading.error);
      return;
    }
    ++files_read_;
    if (taken_ != nullptr && &source == taken_->source) ++files_taken_;
    add_rows(source, reading.rows, reading.days);
    if (reading.failed) unreadable(source, true, reading.error);
  }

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

  void add_rows(const log_source& source, const std::vector<part_row>& rows,
                const std::vector<calendar_date>& days) {
    for (const part_row& part : rows) add_part(weeks_[part.week], part, source.name);
    if (source.named_week) {
      named_days_.insert(named_days_.end(), days.begin(), days.end());
      std::sort(named_days_.begin(), named_days_.end());
      named_days_.erase(std::unique(named_days_.begin(), named_days_.end()), named_days_.end());
    }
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
    history.files_taken = files_taken_;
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
  history_work work_;
  std::vector<log_source> sources_;
  std::vector<const log_source*> order_;  // the logs read, in their order
  bool have_window_ = false;
  day_range window_;
  std::map<calendar_date, week_total> weeks_;  // by Sunday
  std::vector<calendar_date> named_days_;      // ascending
  std::vector<unreadable_log> unreadable_;
  int64_t files_read_ = 0;
  int64_t files_taken_ = 0;
  // What is read beside the scan, and the folder as it was then.
  bool started_ = false;
  folder_view folder_;
  std::vector<log_reading> readings_;  // by position in order_
  std::vector<std::size_t> batch_;     // the positions the threads read
  bool batch_early_ = false;
  std::atomic<std::size_t> next_{0};   // of batch_, the next to read
  std::atomic<bool> stop_{false};
  std::unique_ptr<taken_log> taken_;  // the scan's log; null when none
  // Last: their threads end before what they read goes.
  std::vector<std::unique_ptr<edge::background_job>> jobs_;
};

week_history read_week_history(const settings& config, calendar_date today,
                               const edge::clock_source& clock, const history_work& work) {
  return history_reader(config, today, clock, work).read();
}

week_history_reader::week_history_reader(const settings& config, calendar_date today,
                                         const edge::clock_source& clock,
                                         const history_work& work)
    : config_(config), today_(today), clock_(clock), work_(work),
      reader_(std::make_unique<history_reader>(config, today, clock, work)) {}

week_history_reader::~week_history_reader() = default;

line_listener* week_history_reader::listen_to(const std::string& path) {
  return reader_ != nullptr ? reader_->listen_to(path) : nullptr;
}

void week_history_reader::scan_done(int64_t lines_given) {
  if (reader_ != nullptr) reader_->scan_done(lines_given);
}

const week_history& week_history_reader::read() {
  if (history_ != nullptr) return *history_;
  if (!reader_->still_holds()) {
    reader_.reset();  // its threads end first
    reader_ = std::make_unique<history_reader>(config_, today_, clock_, work_);
  }
  history_ = std::make_unique<week_history>(reader_->read());
  reader_.reset();
  return *history_;
}

}  // namespace morvek
