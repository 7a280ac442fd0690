/*
 * Finds a station's user and download records, formats them as a statistics message and appends it
 * to a file. The records come from find_station (one callsign, a scan of both lists),
 * find_stations (many callsigns, one pass over each list) or station_index (sorted once, then
 * searched and cached); the three ignore ASCII case. Their results are pointers into the tables,
 * which must stay in place and unchanged while a result is used. write_user_message works on a
 * copy of the run's count of port blocks and stores it back after a successful append.
 * expand_title separately fills in a title's placeholders.
 */
#include "messages/user_message.h"

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "edge/ascii_case.h"
#include "edge/clock.h"
#include "edge/output_file.h"
#include "edge/text_fields.h"
#include "edge/text_format.h"
#include "errors.h"
#include "report/port_section.h"
#include "tables/sort_keys.h"

namespace morvek {

using edge::append_file;
using edge::appendf;
using edge::clock_source;
using edge::equal_ignoring_case;
using edge::fold_ascii;
using edge::folded;
using edge::local_time;
using edge::new_empty_file;
using edge::write_status;

namespace {

std::tm local_fields(int64_t calendar_time) {
  std::tm out{};
  local_time(calendar_time, out);
  return out;
}

// "%lld" takes exactly a long long, while int64_t is a plain long on some platforms.
long long wide(int64_t value) { return static_cast<long long>(value); }

// 0xD5, 28 x 0xCD, 0xB5, the text, 0xC6, 29 x 0xCD, 0xB8.
std::string banner_rule() {
  // The rule is 1 + 28 + 1 + 16 + 1 + 29 + 1 = 77 bytes without a newline. The box character
  // written before it and the one that opens the first port block complete a row of 79.
  std::string rule = "\xd5";
  rule.append(28, '\xcd');
  rule += "\xb5 Autotest Users \xc6";
  rule.append(29, '\xcd');
  rule += '\xb8';
  return rule;
}

// The block ends with a box character and no newline, so whatever follows (another block, the
// downloads or the "/EX" trailer) continues that last line. record.port indexes port_names
// unchecked; format_user_message passes only ports from 1 to port_count - 1.
void append_port_block(std::string& out, const settings& config, const user_record& record) {
  const char box = config.box_char;
  appendf(out, "%c\n%c\n%c         Statistica forward e messaggi per %s porta: %s\n", box, box,
          box, record.callsign.c_str(), config.port_names[record.port].c_str());
  appendf(out, "%c\n%c    Inviati a te : %-4d %8lld byte  DOPPI: %-4d  REJ: %-3d HOLD: %d\n", box,
          box, record.sent_count, wide(record.sent_bytes), record.duplicates, record.rejected,
          record.held);
  appendf(out, "%c    Ricevuti da  : %-4d %8lld byte  BULLS: %-4d PRIV: %-4d ACK: %d\n", box,
          record.received_count, wide(record.received_bytes), record.bulletins,
          record.privates, record.acks);
  appendf(out, "%c    Scritti      : %-4d %8lld byte   READ: %-4d KILL: %-4d  YU: %d\n", box,
          record.written_count, wide(record.written_bytes), record.read_count,
          record.killed_count, record.yapp_uploads);
  appendf(out, "%c    Minuti  CNX  : %-5ld          Numero CNX: %-4d  BPS: %-5ld YD: %d\n%c", box,
          static_cast<long>(record.connect_minutes), record.connections,
          static_cast<long>(bps_estimate(record.received_bytes + record.sent_bytes,
                                         record.connect_minutes)),
          record.yapp_downloads, box);
}

void append_downloads(std::string& out, const settings& config,
                      const std::vector<const download_record*>& downloads) {
  // The heading takes the callsign from the first record, so there must be one.
  if (downloads.empty()) return;
  const char box = config.box_char;
  appendf(out, "%c\n%c    File prelevati da %s:\n%c ", box, box,
          downloads.front()->callsign.c_str(), box);
  int64_t entries = 0;
  int64_t attempts = 0;
  {
    // A field for each of a busy station's many files: appendf(out,
    // " %-12s > %-3d", file_name, downloads) would write the same
    // (edge/text_fields.h and its tests).
    edge::field_writer line(out);
    // Three bytes without a closing NUL, hence the explicit size where it is written.
    const char row_end[] = {'\n', box, ' '};
    for (const download_record* record : downloads) {
      ++entries;
      // Entries 5, 9, 13 and so on open a new row. The first also gives 1 modulo 4, but its row
      // was already begun by the heading above.
      if (entries > 1 && entries % 4 == 1) line.text(row_end, sizeof row_end);  // four to a row
      line.text(" ", 1);
      line.string(c_text(record->file_name), -12);
      line.text(" > ", 3);
      line.integer(record->downloads, -3);
      attempts += record->downloads;
    }
  }
  appendf(out, "%c\n", box);
  appendf(out, "%c    Numero file prelevati: %lld,    Tentativi download: %lld\n%c", box,
          wide(entries), wide(attempts), box);
}

}  // namespace

// Each call walks both lists to the end, and the records keep table order. A callsign without
// records gives two empty lists.
station_records find_station(const statistics_tables& tables, std::string_view callsign) {
  station_records station;
  for (const user_record& record : tables.user_list) {
    if (equal_ignoring_case(record.callsign, callsign)) station.users.push_back(&record);
  }
  for (const download_record& record : tables.download_list) {
    if (equal_ignoring_case(record.callsign, callsign)) station.downloads.push_back(&record);
  }
  return station;
}

namespace {

// A callsign of up to 7 bytes folded and packed with its length into a
// number: two of them give the same number exactly when they are equal
// ignoring ASCII case, whatever bytes they hold.
bool packed_with_length(std::string_view callsign, uint64_t& key) {
  // At most 7 bytes, because the eighth byte of the key holds the length. The length keeps leading
  // NUL bytes apart: "1" gives 0x3101, a NUL followed by "1" gives 0x3102.
  if (callsign.size() >= sizeof key) return false;
  key = 0;
  for (char c : callsign) key = key << 8 | static_cast<unsigned char>(fold_ascii(c));
  key = key << 8 | callsign.size();
  return true;
}

// What find_stations looks for: the distinct folded callsigns, by their
// packed number or, when longer, their text, each with its place in
// `found`.
struct wanted_calls {
  std::unordered_map<uint64_t, std::size_t> packed;
  std::unordered_map<std::string, std::size_t> long_calls;
};

// One pass over `list`, whatever the number of wanted callsigns. `member` says which of the two
// lists of station_records is filled, so the same code serves users and downloads.
template <typename Record>
void take_wanted(const std::vector<Record>& list, const wanted_calls& wanted,
                 std::vector<station_records>& found,
                 std::vector<const Record*> station_records::*member) {
  // Declared outside the loop so that its buffer can be reused from one long callsign to the next.
  std::string key;
  for (const Record& record : list) {
    uint64_t number;
    if (packed_with_length(record.callsign, number)) {
      const auto at = wanted.packed.find(number);
      if (at != wanted.packed.end()) (found[at->second].*member).push_back(&record);
    } else if (!wanted.long_calls.empty()) {
      key.assign(record.callsign);
      for (char& c : key) c = fold_ascii(c);
      const auto at = wanted.long_calls.find(key);
      if (at != wanted.long_calls.end()) (found[at->second].*member).push_back(&record);
    }
  }
}

}  // namespace

// The result has one entry for each callsign asked for, in the same order, repeated ones included.
// Callsigns are first reduced to distinct folded ones, the tables are read once for these, and the
// findings are then copied out to each place.
std::vector<station_records> find_stations(const statistics_tables& tables,
                                           const std::vector<std::string_view>& callsigns) {
  std::unordered_map<std::string, std::size_t> distinct;
  std::vector<std::size_t> place(callsigns.size());
  wanted_calls wanted;
  for (std::size_t i = 0; i < callsigns.size(); ++i) {
    // distinct.size() is evaluated before the insertion, so new callsigns are numbered 0, 1, 2 and
    // so on. QA1AB, qa1ab, QB2CD get the places 0, 0, 1, and `found` needs two entries.
    const auto [at, added] = distinct.emplace(folded(callsigns[i]), distinct.size());
    place[i] = at->second;
    if (!added) continue;
    uint64_t number;
    if (packed_with_length(at->first, number))
      wanted.packed.emplace(number, at->second);
    else
      wanted.long_calls.emplace(at->first, at->second);
  }
  std::vector<station_records> found(distinct.size());
  take_wanted(tables.user_list, wanted, found, &station_records::users);
  take_wanted(tables.download_list, wanted, found, &station_records::downloads);
  std::vector<station_records> stations(callsigns.size());
  // Copied and not moved, since several callsigns may share one place.
  for (std::size_t i = 0; i < callsigns.size(); ++i) stations[i] = found[place[i]];
  return stations;
}

namespace {

constexpr std::size_t packed_call = 8;

// The folded callsign as a number, when it has at most 8 bytes and no NUL:
// with no NUL byte, no two such callsigns give the same number.
bool packed_key(std::string_view callsign, uint64_t& key) {
  // All 8 bytes may be used because no length is stored, unlike packed_with_length. That is why a
  // NUL is refused: a NUL followed by "1" would give 0x31, the same as "1" alone. The empty
  // callsign gives 0, which no other accepted callsign can give.
  if (callsign.size() > packed_call) return false;
  key = 0;
  for (char c : callsign) {
    if (c == '\0') return false;
    key = key << 8 | static_cast<unsigned char>(fold_ascii(c));
  }
  return true;
}

// Splits a list in two: callsigns that packed_key accepts become (number, position) pairs in
// `out`, the others go to `long_calls` under their folded text, as pointers into `list`.
template <typename Record>
void index_list(const std::vector<Record>& list, std::vector<numbered_position>& out,
                std::unordered_map<std::string, station_records>& long_calls,
                std::vector<const Record*> station_records::*member) {
  // Positions are narrowed to uint32_t below, so the size is checked before the first one is
  // stored.
  check_record_positions(list.size());
  out.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    uint64_t key;
    if (packed_key(list[i].callsign, key))
      out.emplace_back(key, static_cast<uint32_t>(i));
    else
      (long_calls[folded(list[i].callsign)].*member).push_back(&list[i]);
  }
  sort_by_number(out);  // by callsign, then list order
}

template <typename Record>
void take_records(const std::vector<Record>& list,
                  const std::vector<numbered_position>& index, uint64_t key,
                  std::vector<const Record*>& out) {
  // The binary search relies on the order that index_list left. Entries with equal numbers are
  // neighbours, so the loop stops at the first different one, and a number that is absent adds
  // nothing.
  auto first = std::lower_bound(
      index.begin(), index.end(), key,
      [](const numbered_position& entry, uint64_t number) { return entry.number() < number; });
  for (auto it = first; it != index.end() && it->number() == key; ++it)
    out.push_back(&list[it->position]);
}

}  // namespace

// Both passes share long_calls_, so the users and downloads of one long callsign meet in one
// entry. The index holds pointers and positions, so the lists must not change after it is built.
station_index::station_index(const statistics_tables& tables) : tables_(tables) {
  index_list(tables.user_list, users_, long_calls_, &station_records::users);
  index_list(tables.download_list, downloads_, long_calls_, &station_records::downloads);
}

// Answers are worked out on first request and kept in found_ under the folded callsign. The mutex
// covers both the search and the filling, so threads may call this at the same time and none sees
// a half-filled entry.
const station_records& station_index::find(std::string_view callsign) const {
  std::string key_text = folded(callsign);
  std::lock_guard<std::mutex> lock(finding_);
  auto found = found_.find(key_text);
  if (found != found_.end()) return found->second;
  // This creates the entry even for an unknown callsign, whose empty answer is then remembered
  // too.
  station_records& station = found_[key_text];
  uint64_t key;
  // The same test as in index_list, so the search goes where that callsign's records were put.
  // packed_key folds by itself, so the callsign can be passed as given.
  if (packed_key(callsign, key)) {
    take_records(tables_.user_list, users_, key, station.users);
    take_records(tables_.download_list, downloads_, key, station.downloads);
  } else {
    auto in_long = long_calls_.find(key_text);
    if (in_long != long_calls_.end()) station = in_long->second;
  }
  return station;
}

// Changes nothing in `state`: the running count comes in and goes out through port_blocks_written,
// and the caller decides whether to keep it. The text is empty when the station has no record on a
// port above 0.
std::string format_user_message(const run_state& state, const station_records& station,
                                std::string_view callsign, std::string_view title,
                                bool as_log, int32_t& port_blocks_written,
                                std::string_view id) {
  const settings& config = state.config;
  const std::string call(callsign);
  std::string out;
  int blocks = 0;
  // Ports in ascending order, the records of one port in table order; the
  // keyboard (port 0) is never written.
  for (int port = 1; port < port_count; ++port) {
    for (const user_record* record : station.users) {
      if (record->port != port) continue;
      ++blocks;
      // `blocks` counts within this message, so the heading comes once, before its first block. A
      // log gets the report heading without the "SP" lines that address a message.
      if (blocks == 1 && config.user_log_mode == log_mode::file) {
        if (!as_log) {
          appendf(out, "\n#\nSP %s < %s", call.c_str(), config.bbs_callsign.c_str());
          if (!id.empty()) appendf(out, " $%s", std::string(id).c_str());
          appendf(out, "\n%s", std::string(title).c_str());
        }
        appendf(out,
                "\n\n                       %s\n                  Rapporto connessioni su %s "
                "Packet BBS\n               dal %s, al %s\n",
                program_ident, config.bbs_callsign.c_str(), state.scan.scan_start.c_str(),
                state.scan.scan_end.c_str());
      }
      // This count runs on across messages, unlike `blocks`: the banner is written only before the
      // first block counted, and a later station's text starts straight with its own block.
      if (port_blocks_written == 0 && config.user_log_mode == log_mode::log) {
        const char box = config.box_char;
        appendf(out, "%c\n%c\n%c\n%c", box, box, box, box);
        out += banner_rule();
      }
      ++port_blocks_written;
      append_port_block(out, config, *record);
    }
  }
  // Leaves before the downloads and the trailer, so a station with downloads but no block to show
  // gets no text.
  if (blocks == 0) return out;
  append_downloads(out, config, station.downloads);
  if (!as_log) out += "\n/EX\n#\n";
  return out;
}

void write_user_message(run_state& state, const station_records& station,
                        const std::string& path, std::string_view callsign,
                        std::string_view title, bool as_log) {
  // A copy, so that a failed append, which throws below, leaves the run's count as it was and the
  // next message still gets the banner if it was due.
  int32_t blocks = state.output.port_blocks_written;
  std::string text = format_user_message(state, station, callsign, title, as_log, blocks);
  // An empty text still opens the file, so that a file that cannot be
  // created is reported. A per-user log created for nothing is removed
  // again; the import file stays, as the BBS has always found it.
  new_empty_file if_empty = as_log ? new_empty_file::remove : new_empty_file::keep;
  std::string failure;
  if (append_file(path, text, if_empty, &failure) != write_status::ok)
    throw fatal_error(write_error_message(path), failure);
  state.output.port_blocks_written = blocks;
}

void write_user_message(run_state& state, const std::string& path,
                        std::string_view callsign, std::string_view title, bool as_log) {
  // Scans both tables for this one callsign; the overload above takes records already found.
  write_user_message(state, find_station(state.tables, callsign), path, callsign, title,
                     as_log);
}

std::string expand_title(const run_state& state, std::string_view title, bool personal,
                         const clock_source& clock) {
  // The clock is read once, so each $D in a title shows the same date even around midnight.
  const std::tm today = local_fields(clock.now());
  std::string out;
  for (std::size_t i = 0; i < title.size(); ++i) {
    // A "$" at the very end sees a NUL here, falls to the default case and is kept.
    char next = i + 1 < title.size() ? title[i + 1] : '\0';
    if (title[i] != '$') {
      out += title[i];
      continue;
    }
    switch (next) {
      case 'C':
        out += state.config.bbs_callsign;
        break;
      case 'D':
        // tm_mon counts from 0 and tm_year from 1900, so 21 December 2026 is held as 21, 11, 126
        // and written 21/12/2026.
        appendf(out, "%02d/%02d/%d", today.tm_mday, today.tm_mon + 1, today.tm_year + 1900);
        break;
      case 'G':
        out += state.options.period_word;
        break;
      case 'T':
        out += personal ? "personale" : "completo";
        break;
      case 'V':
        out += program_ident;
        break;
      default:
        // Kept as it is; what follows is looked at afresh, so "$$C" keeps
        // one "$" and expands the other.
        out += '$';
        // Goes on with the for loop and so skips the extra step below, which passes over the
        // letter of a placeholder that was expanded.
        continue;
    }
    ++i;
  }
  return out;
}

}  // namespace morvek
