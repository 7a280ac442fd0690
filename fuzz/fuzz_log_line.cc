// The log line decoder and the dispatch of its event, with the statistics
// tables behind it.
//
// Input: four parameter bytes (mode, hidden ports, random size limit, which
// day is yesterday), then the text of a log file. Every line goes through
// the real line handler and the real tables; around each line the target
// checks that
// - the decoding gives exactly what sscanf gives with the log line format;
// - a line that does not decode changes nothing at all, and no field of a
//   line is ever taken from the line before it;
// - a line outside the period changes nothing but line_mmdd;
// - a counted line adds 1 to lines_counted, at most 1 to the one counter
//   its code names, and its message size to the byte total of its kind;
// - counters never decrease, and a line touches at most one record of each
//   table, the one of its own station and file;
// - the tables keep their shape: callsigns of 6, file keys of 12, program
//   keys of 8 characters, no key twice, indexes in step with the lists,
//   connected minutes within 0 to 99999, over_limit_calls filled from the
//   first slot and each callsign once;
// and after the whole text, that the week in depth agrees with the tables
// (its diary holds no more connections or forwarded messages in an hour
// than the totals, no count or session time is negative) and, for one
// input in sixteen, that the period's numbers as data are JSON that follows
// their schema.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "detail/json_check.h"
#include "detail/week_data.h"
#include "detail/week_detail.h"
#include "fuzz_check.h"
#include "scan/log_line.h"
#include "state.h"
#include "tables/table_keys.h"

namespace {

using namespace morvek;
using edge::clock_source;
using edge::equal_ignoring_case;
using edge::folded;

class fixed_clock : public clock_source {
 public:
  int64_t now() const override { return 1766390400; }  // 2025-12-22 08:00 UTC
};

// Keeps what the scan shows of the line counter.
class counting_console : public console {
 public:
  void print(std::string_view) override {}
  void show_line_count(int64_t lines) override {
    FUZZ_CHECK(lines >= last_, "line counter went back from %lld to %lld",
               static_cast<long long>(last_), static_cast<long long>(lines));
    last_ = lines;
  }
  int64_t last_ = 0;
};

std::vector<int64_t> counters(const activity_totals& t) {
  std::vector<int64_t> out(t.kind_counts.begin(), t.kind_counts.end());
  out.insert(out.end(), t.port_connections.begin(), t.port_connections.end());
  for (int64_t v : {t.pms_in_bytes, t.pms_out_bytes, t.fwd_in_bytes, t.fwd_out_bytes,
                    t.written_total_bytes, int64_t{t.resets}, int64_t{t.uploads_bin},
                    int64_t{t.uploads_txt}, int64_t{t.uploads_yapp}, int64_t{t.uploads_modem},
                    int64_t{t.downloads_bin}, int64_t{t.downloads_txt},
                    int64_t{t.downloads_yapp}, int64_t{t.downloads_modem}, t.lines_counted})
    out.push_back(v);
  return out;
}

// Positions in counters().
constexpr std::size_t kinds_at = 0;
constexpr std::size_t ports_at = 30;
constexpr std::size_t pms_in_at = 40, pms_out_at = 41, fwd_in_at = 42, fwd_out_at = 43,
                      written_at = 44, resets_at = 45, uploads_bin_at = 46, uploads_txt_at = 47,
                      uploads_yapp_at = 48, uploads_modem_at = 49, downloads_bin_at = 50,
                      downloads_txt_at = 51, downloads_yapp_at = 52, downloads_modem_at = 53,
                      lines_at = 54;
constexpr std::size_t first_byte_total = pms_in_at, last_byte_total = written_at;

// Every counter of a record but connect_minutes, which may drop to 0.
std::vector<int64_t> counters(const user_record& r) {
  return {r.connections, r.sent_count,   r.received_count, r.received_bytes, r.sent_bytes,
          r.duplicates,  r.rejected,     r.held,           r.written_count,  r.read_count,
          r.killed_count, r.written_bytes, r.yapp_uploads, r.yapp_downloads, r.acks,
          r.bulletins,   r.privates,     r.last_connect};
}

bool same(const user_record& a, const user_record& b) {
  return a.callsign == b.callsign && a.port == b.port && counters(a) == counters(b) &&
         a.connect_minutes == b.connect_minutes;
}

struct snapshot {
  activity_totals totals;
  scan_state scan;
  std::vector<user_record> users;
  std::vector<download_record> downloads;
  std::vector<file_record> files;
  std::vector<pg_record> programs;
  int32_t pg_count = 0;
  std::array<std::string, over_limit_slots> over_limit;
};

snapshot take(const run_state& s) {
  return {s.totals,         s.scan,          s.tables.user_list, s.tables.download_list,
          s.tables.file_list, s.tables.pg_list, s.tables.pg_count, s.tables.over_limit_calls};
}

bool same_scan(const scan_state& a, const scan_state& b, bool but_mmdd) {
  return (but_mmdd || a.line_mmdd == b.line_mmdd) && a.channel_table == b.channel_table &&
         a.connect_call == b.connect_call && a.current_minute == b.current_minute &&
         a.scan_start == b.scan_start && a.scan_end == b.scan_end;
}

bool same_tables(const snapshot& a, const snapshot& b) {
  if (a.users.size() != b.users.size() || a.downloads.size() != b.downloads.size() ||
      a.files.size() != b.files.size() || a.programs.size() != b.programs.size() ||
      a.pg_count != b.pg_count || a.over_limit != b.over_limit)
    return false;
  for (std::size_t i = 0; i < a.users.size(); ++i)
    if (!same(a.users[i], b.users[i])) return false;
  for (std::size_t i = 0; i < a.downloads.size(); ++i)
    if (a.downloads[i].downloads != b.downloads[i].downloads) return false;
  for (std::size_t i = 0; i < a.files.size(); ++i)
    if (a.files[i].downloads != b.files[i].downloads) return false;
  for (std::size_t i = 0; i < a.programs.size(); ++i)
    if (a.programs[i].uses != b.programs[i].uses) return false;
  return true;
}

// The line as sscanf decodes it with the log line format.
struct reference_line {
  int count = 0;  // conversions made
  int month = 0, day = 0, hour = 0, minute = 0, channel = 0;
  std::string code, rest;
};

reference_line scan_reference(const std::string& c_line) {
  std::vector<char> code(c_line.size() + 1), rest(c_line.size() + 1);
  reference_line ref;
  ref.count = std::sscanf(c_line.c_str(), "%2d%2d%2d%2d%*2s%2d%s%[^\n]", &ref.month, &ref.day,
                          &ref.hour, &ref.minute, &ref.channel, code.data(), rest.data());
  if (ref.count >= 6) ref.code = code.data();
  if (ref.count >= 7) ref.rest = rest.data();
  return ref;
}

// The counter that a counted line names, by the tables of event codes; -1
// for none. The byte total of a message kind is `bytes`.
struct expected_effect {
  int counter = -1;
  int bytes = -1;
  bool user_event = false;    // reaches update_user_stats
  bool download = false;      // reaches record_download
  bool program_use = false;   // reaches record_pg_use
  bool connection = false;    // writes the channel's entry
  int port = -1;
};

int port_of(char c) { return c >= '@' && c <= 'I' ? c - '@' : -1; }

expected_effect effect_of(const std::string& code, const std::string& rest,
                          const std::array<bool, port_count>& hidden) {
  expected_effect e;
  if (code.size() == 2) {
    const char x = code[1];
    switch (code[0]) {
      case 'C':
        e.port = port_of(x);
        if (e.port >= 0 && !hidden[e.port]) {
          e.counter = static_cast<int>(ports_at) + e.port;
          e.connection = e.user_event = true;
        }
        break;
      case 'D':
        e.program_use = x == 'X' && rest.compare(0, 4, " PG\\") == 0;
        break;
      case 'M':
        if (x >= '<' && x <= 'Y') e.counter = static_cast<int>(kinds_at) + (x - '<');
        if (x == '<') e.bytes = pms_in_at;
        if (x == '>') e.bytes = pms_out_at;
        if (x == 'F') e.bytes = fwd_out_at;
        if (x == 'S') e.bytes = written_at;
        if (x == 'W' || x == 'X') e.bytes = fwd_in_at;
        e.user_event = true;
        break;
      case 'S':
        if (x == 'I') e.counter = resets_at;
        break;
      case 'X': {
        int port = port_of(x);
        e.user_event = port != 0 && !(port > 0 && hidden[port]);
        break;
      }
      case 'Y':
        if (x == 'D') {
          e.counter = downloads_yapp_at;
          e.download = e.user_event = true;
        }
        if (x == 'U') {
          e.counter = uploads_yapp_at;
          e.user_event = true;
        }
        break;
      default:
        break;
    }
  } else if (code.size() > 3 && code[0] == 'D') {
    const char second = code[1], third = code[2];
    if (second == 'B' && third == 'G') e.counter = downloads_bin_at, e.download = true;
    if (second == 'B' && third == 'P') e.counter = uploads_bin_at;
    if (second == 'G') e.counter = downloads_txt_at, e.download = true;
    if (second == 'P') e.counter = uploads_txt_at;
    if (second == 'X' && (third == '1' || third == 'G'))
      e.counter = downloads_modem_at, e.download = true;
    if (second == 'X' && third == 'P') e.counter = uploads_modem_at;
    if (second == 'Z') e.counter = downloads_modem_at, e.download = true;
  }
  return e;
}

std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

void check_week_detail(const run_state& state, std::size_t text_size) {
  const activity_totals& totals = state.totals;
  std::array<int64_t, diary_hours> connections{}, sent{}, received{};
  for (const diary_day* day : diary_days(state.detail)) {
    FUZZ_CHECK(day->month >= 1 && day->month <= 12 && day->day >= 1 && day->day <= 31,
               "a diary day %d/%d", day->day, day->month);
    for (std::size_t hour = 0; hour < connections.size(); ++hour) {
      connections[hour] += day->connections[hour];
      sent[hour] += day->forward_sent[hour];
      received[hour] += day->forward_received[hour];
    }
  }
  int64_t all_sent = 0, all_received = 0;
  for (std::size_t hour = 0; hour < connections.size(); ++hour) {
    int64_t counted = 0;
    for (int32_t count : totals.hourly_connections[hour]) counted += count;
    FUZZ_CHECK(connections[hour] <= counted, "hour %zu: %lld connections in the diary, %lld counted",
               hour, static_cast<long long>(connections[hour]), static_cast<long long>(counted));
    all_sent += sent[hour];
    all_received += received[hour];
  }
  FUZZ_CHECK(all_sent <= int64_t{totals.kind_count('>')} + totals.kind_count('F'),
             "%lld forwarded messages sent in the diary", static_cast<long long>(all_sent));
  FUZZ_CHECK(all_received <= int64_t{totals.kind_count('<')} + totals.kind_count('W') +
                                 totals.kind_count('X'),
             "%lld forwarded messages received in the diary", static_cast<long long>(all_received));
  const std::vector<station_commands> commands = all_station_commands(state.detail, state.tables);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    for (int32_t count : commands[i].counts) FUZZ_CHECK(count >= 0, "record %zu: a count below 0", i);
    const forward_sessions sessions = sessions_of(state.detail, i);
    FUZZ_CHECK(sessions.sessions >= 0 && sessions.seconds >= 0 && sessions.bytes >= 0,
               "record %zu: sessions %d, %lld s, %lld bytes", i, sessions.sessions,
               static_cast<long long>(sessions.seconds), static_cast<long long>(sessions.bytes));
  }
  FUZZ_CHECK(state.detail.stations.size() <= state.tables.user_list.size(),
             "rows for %zu records of %zu", state.detail.stations.size(),
             state.tables.user_list.size());

  static const json_check::value schema = [] {
    json_check::value value;
    std::string error;
    std::ifstream file(MORVEK_SCHEMA, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(!text.empty(), "cannot read %s", MORVEK_SCHEMA);
    FUZZ_CHECK(json_check::parse(text, value, error), "the schema: %s", error.c_str());
    return value;
  }();
  // The document of one input in sixteen, with and without the marked lines
  // in turn: it costs more than the scan of a short input.
  if (text_size % 16 != 0) return;
  {
    const bool show_marked = text_size % 32 == 0;
    const std::string document = week_data_json(state, {show_marked, nullptr});
    json_check::value value;
    std::string error;
    FUZZ_CHECK(json_check::parse(document, value, error), "no JSON: %s", error.c_str());
    const std::vector<std::string> errors = json_check::checker(schema).check(value);
    FUZZ_CHECK(errors.empty(), "against the schema: %s", errors.front().c_str());
  }
}

void check_tables(const run_state& state) {
  const statistics_tables& t = state.tables;
  // The scan keeps its own station and download indexes and lets the
  // tables' user and download indexes catch up later, so those two are
  // checked through the lookups below rather than by their size.
  FUZZ_CHECK(t.user_index.size() <= t.user_list.size(), "user index larger than the list");
  FUZZ_CHECK(t.download_index.size() <= t.download_list.size(),
             "download index larger than the list");
  FUZZ_CHECK(t.file_index.size() == t.file_list.size(), "file index out of step");
  FUZZ_CHECK(t.pg_index.size() == t.pg_list.size(), "program index out of step");
  FUZZ_CHECK(t.pg_count == static_cast<int32_t>(t.pg_list.size()), "pg_count %d for %zu programs",
             t.pg_count, t.pg_list.size());
  for (std::size_t i = 0; i < t.user_list.size(); ++i) {
    const user_record& r = t.user_list[i];
    FUZZ_CHECK(r.callsign.size() == 6, "callsign '%s'", fuzzing::visible(r.callsign).c_str());
    FUZZ_CHECK(r.port >= 0 && r.port <= 9, "port %d", r.port);
    FUZZ_CHECK(r.connections >= 1, "connections %d", r.connections);
    FUZZ_CHECK(r.connect_minutes >= 0 && r.connect_minutes <= 99999, "connect_minutes %d",
               r.connect_minutes);
    const user_record* found = find_user(t, r.callsign, r.port);
    FUZZ_CHECK(found == &r, "user record %zu is not the one its key finds", i);
  }
  for (const file_record& f : t.file_list) {
    FUZZ_CHECK(f.file_name.size() == 12, "file key '%s'", fuzzing::visible(f.file_name).c_str());
    FUZZ_CHECK(f.downloads >= 1, "file downloads %d", f.downloads);
    auto found = t.file_index.find(folded(f.file_name));
    FUZZ_CHECK(found != t.file_index.end() && &t.file_list[found->second] == &f,
               "file record not found by its key");
  }
  for (const download_record& d : t.download_list) {
    FUZZ_CHECK(d.file_name.size() == 12 && d.callsign.size() == 6, "download key '%s' '%s'",
               fuzzing::visible(d.callsign).c_str(), fuzzing::visible(d.file_name).c_str());
    FUZZ_CHECK(d.downloads >= 1, "downloads %d", d.downloads);
  }
  for (std::size_t i = 0; i < t.download_list.size(); ++i)
    for (std::size_t j = i + 1; j < t.download_list.size(); ++j)
      FUZZ_CHECK(!(equal_ignoring_case(t.download_list[i].callsign, t.download_list[j].callsign) &&
                   equal_ignoring_case(t.download_list[i].file_name, t.download_list[j].file_name)),
                 "download record twice");
  for (const pg_record& p : t.pg_list) {
    FUZZ_CHECK(p.program.size() == 8, "program key '%s'", fuzzing::visible(p.program).c_str());
    FUZZ_CHECK(p.uses >= 1, "uses %d", p.uses);
  }
  bool free_seen = false;
  for (std::size_t i = 0; i < t.over_limit_calls.size(); ++i) {
    const std::string& call = t.over_limit_calls[i];
    if (call.empty()) {
      free_seen = true;
      continue;
    }
    FUZZ_CHECK(!free_seen, "over_limit_calls slot %zu used after a free one", i);
    for (std::size_t j = 0; j < i; ++j)
      FUZZ_CHECK(!equal_ignoring_case(t.over_limit_calls[j], call), "callsign over the limit twice");
    bool over = false;
    for (const user_record& r : t.user_list)
      over = over || (equal_ignoring_case(r.callsign, call) &&
                      r.yapp_downloads > state.config.attempt_limit);
    FUZZ_CHECK(over, "'%s' over the limit without a record over it", call.c_str());
  }
  for (const std::string& entry : state.scan.channel_table) {
    if (entry.empty()) continue;
    FUZZ_CHECK(entry.size() == 8 && entry[6] == ' ' && entry[7] >= '0' && entry[7] <= '9',
               "channel entry '%s'", fuzzing::visible(entry).c_str());
  }
}

void check_line(const run_state& state, const snapshot& before, std::string_view line,
                const std::array<bool, port_count>& hidden) {
  const snapshot after = take(state);
  // The line as the C library sees it: up to its first NUL.
  const std::string c_line(line.substr(0, std::min(line.size(), line.find('\0'))));
  const reference_line ref = scan_reference(c_line);
  log_fields fields;
  const bool decoded = decode_log_line(line, fields);
  FUZZ_CHECK(decoded == (ref.count >= 6), "decoded %d, sscanf made %d conversions of '%s'",
             decoded, ref.count, fuzzing::visible(c_line).c_str());

  if (!decoded) {
    FUZZ_CHECK(counters(after.totals) == counters(before.totals) &&
                   same_scan(after.scan, before.scan, false) && same_tables(after, before),
               "a line that does not decode changed the state: '%s'",
               fuzzing::visible(c_line).c_str());
    return;
  }
  FUZZ_CHECK(fields.month == ref.month && fields.day == ref.day && fields.hour == ref.hour &&
                 fields.minute == ref.minute && fields.channel == ref.channel &&
                 fields.code == ref.code && fields.rest == ref.rest,
             "fields differ from sscanf for '%s'", fuzzing::visible(c_line).c_str());

  const std::string mmdd = two_digits(ref.month) + two_digits(ref.day);
  FUZZ_CHECK(state.scan.line_mmdd == mmdd, "line_mmdd '%s', the line gives '%s'",
             state.scan.line_mmdd.c_str(), mmdd.c_str());

  const bool counted =
      ref.channel <= 51 && (state.options.weekly_mode || mmdd == state.options.yesterday_mmdd);
  const std::vector<int64_t> was = counters(before.totals), now = counters(after.totals);
  if (!counted) {
    FUZZ_CHECK(now == was && same_scan(after.scan, before.scan, true) && same_tables(after, before),
               "a line outside the period changed the state: '%s'",
               fuzzing::visible(c_line).c_str());
    return;
  }

  // Counters never decrease; the line adds to lines_counted, to the one
  // counter its code names, and to the byte total of its message kind.
  const expected_effect effect = effect_of(ref.code, ref.rest, hidden);
  for (std::size_t i = 0; i < now.size(); ++i) {
    const int64_t added = now[i] - was[i];
    int64_t expected = 0;
    if (i == lines_at || static_cast<int>(i) == effect.counter) expected = 1;
    if (static_cast<int>(i) == effect.bytes) expected = state.message.message_size;
    if (i >= first_byte_total && i <= last_byte_total && static_cast<int>(i) != effect.bytes)
      expected = 0;
    FUZZ_CHECK(added == expected, "counter %zu grew by %lld, expected %lld for '%s'", i,
               static_cast<long long>(added), static_cast<long long>(expected),
               fuzzing::visible(c_line).c_str());
  }
  FUZZ_CHECK(state.message.message_size >= 0, "message size %d", state.message.message_size);

  // The texts of the line, from this line only.
  const std::string stamp_text = two_digits(ref.day) + "/" + two_digits(ref.month) + "/" +
                                 state.options.yesterday_yy + " ore: " + two_digits(ref.hour) +
                                 "." + two_digits(ref.minute);
  FUZZ_CHECK(state.scan.scan_end == stamp_text, "scan_end '%s', expected '%s'",
             state.scan.scan_end.c_str(), stamp_text.c_str());
  if (before.totals.lines_counted == 0)
    FUZZ_CHECK(state.scan.scan_start == stamp_text, "scan_start '%s'", state.scan.scan_start.c_str());
  else
    FUZZ_CHECK(state.scan.scan_start == before.scan.scan_start, "scan_start changed");
  if (ref.code.size() == 2) {
    const int32_t stamp = static_cast<int32_t>(
        static_cast<uint32_t>(ref.month) * 43200u + static_cast<uint32_t>(ref.day) * 1440u +
        static_cast<uint32_t>(ref.hour) * 60u + static_cast<uint32_t>(ref.minute));
    FUZZ_CHECK(state.scan.current_minute == stamp, "current_minute %d, the line gives %d",
               state.scan.current_minute, stamp);
  } else {
    FUZZ_CHECK(state.scan.current_minute == before.scan.current_minute, "current_minute changed");
  }

  // The channel's entry: written by a connection, from its own callsign.
  std::string expected_call = before.scan.connect_call;
  std::array<std::string, channel_count> expected_table = before.scan.channel_table;
  if (effect.connection) {
    char call[8] = {};
    expected_call = std::sscanf(ref.rest.c_str(), " %6[0-9A-Za-z]", call) == 1 ? call : "";
    if (ref.channel >= 0) {
      char entry[16];
      std::snprintf(entry, sizeof entry, "%-6s %d", expected_call.c_str(), effect.port);
      expected_table[ref.channel] = entry;
    }
  }
  FUZZ_CHECK(state.scan.connect_call == expected_call, "connect_call '%s', expected '%s'",
             state.scan.connect_call.c_str(), expected_call.c_str());
  FUZZ_CHECK(state.scan.channel_table == expected_table, "channel_table changed otherwise");

  // The station of the event: the entry of the line's channel.
  std::string entry = ref.channel >= 0 ? expected_table[ref.channel] : "";
  station_entry station;
  const bool has_station = effect.user_event && scan_station_entry(entry, station);

  // Records before the line keep their keys; at most one changes, and only
  // the station's own; at most one is added.
  FUZZ_CHECK(after.users.size() <= before.users.size() + 1, "more than one user record added");
  for (std::size_t i = 0; i < after.users.size(); ++i) {
    const user_record& r = after.users[i];
    if (i < before.users.size()) {
      const user_record& old = before.users[i];
      FUZZ_CHECK(r.callsign == old.callsign && r.port == old.port, "user record %zu rekeyed", i);
      const std::vector<int64_t> a = counters(r), b = counters(old);
      for (std::size_t k = 0; k < a.size(); ++k)
        FUZZ_CHECK(a[k] >= b[k], "counter %zu of user record %zu went down", k, i);
      if (same(r, old)) continue;
    }
    FUZZ_CHECK(has_station && equal_ignoring_case(r.callsign, station.callsign) &&
                   r.port == station.port,
               "user record '%s' %d changed by a line of another station: '%s'",
               fuzzing::visible(r.callsign).c_str(), r.port, fuzzing::visible(c_line).c_str());
  }

  const bool download = effect.download;
  FUZZ_CHECK(after.files.size() <= before.files.size() + (download ? 1 : 0), "file records added");
  FUZZ_CHECK(after.downloads.size() <= before.downloads.size() + (download ? 1 : 0),
             "download records added");
  int changed_files = 0;
  for (std::size_t i = 0; i < after.files.size(); ++i) {
    if (i < before.files.size()) {
      FUZZ_CHECK(after.files[i].file_name == before.files[i].file_name, "file record rekeyed");
      FUZZ_CHECK(after.files[i].downloads >= before.files[i].downloads, "file downloads went down");
      if (after.files[i].downloads == before.files[i].downloads) continue;
      FUZZ_CHECK(after.files[i].downloads == before.files[i].downloads + 1, "file +2");
    }
    ++changed_files;
  }
  FUZZ_CHECK(changed_files <= (download ? 1 : 0), "%d file records changed", changed_files);
  int changed_downloads = 0;
  for (std::size_t i = 0; i < after.downloads.size(); ++i) {
    if (i < before.downloads.size() &&
        after.downloads[i].downloads == before.downloads[i].downloads)
      continue;
    ++changed_downloads;
  }
  FUZZ_CHECK(changed_downloads <= changed_files, "a download record without its file");

  FUZZ_CHECK(after.programs.size() <= before.programs.size() + (effect.program_use ? 1 : 0),
             "program records added");
  if (!effect.program_use)
    for (std::size_t i = 0; i < after.programs.size(); ++i)
      FUZZ_CHECK(after.programs[i].uses == before.programs[i].uses, "program use counted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::input in(data, size);
  const uint8_t mode = in.byte();
  const uint8_t hidden_mask = in.byte();
  const uint8_t random_choice = in.byte();
  const uint8_t day_choice = in.byte();

  auto state = std::make_unique<run_state>();
  run_options& options = state->options;
  options.weekly_mode = (mode & 1) != 0;
  options.hide_progress = (mode & 2) != 0;
  static const char* const days[] = {"1221", "1222", "0101", "1231"};
  options.yesterday_mmdd = days[day_choice % 4];
  options.yesterday_yy = "25";
  settings& config = state->config;
  config.attempt_limit = static_cast<int32_t>(mode >> 2) - 8;
  static const int32_t random_limits[] = {0, 5, 6, 5000, 32767, 2147483647, -7, 100};
  config.random_size_limit = random_limits[random_choice % 8];
  std::array<bool, port_count> hidden{};
  static const char* const hidden_names[] = {"IDDEN", "idden", "IdDeN"};
  for (int port = 1; port < port_count; ++port) {
    hidden[port] = (hidden_mask >> (port - 1)) & 1;
    config.port_names[port] = hidden[port] ? hidden_names[port % 3] : "PORT" + std::to_string(port);
  }
  config.pg_names[0] = "ECHO";
  config.pg_names[1] = "test";
  config.pg_names[2] = "ABCDEFGH";

  fixed_clock clock;
  counting_console screen;
  table_events events(*state);
  log_line_handler handler(*state, screen, clock, events);

  // Lines as the line reader gives them: LF ends a line, a CR before it is
  // not part of it, the last line may lack its line end.
  std::string_view text = in.rest();
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    const snapshot before = take(*state);
    handler.handle_log_line(line);
    check_line(*state, before, line, hidden);
  }
  check_tables(*state);
  check_week_detail(*state, in.rest().size());
  if (!options.hide_progress)
    FUZZ_CHECK(screen.last_ == state->totals.lines_counted, "line counter shows %lld of %lld",
               static_cast<long long>(screen.last_),
               static_cast<long long>(state->totals.lines_counted));
  return 0;
}
