#include "scan/table_queue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "edge/prefetch.h"
#include "scan/log_line.h"

namespace morvek {

namespace {

// A piece holds the records of about a thousand lines: small enough to
// stay in the caches between the two threads, large enough that handing
// it over costs nothing beside its lines.
constexpr std::size_t piece_size = 128 * 1024;
constexpr std::size_t pieces_in_flight = 4;
// The stations from which the connections of a piece are looked at ahead:
// their records, 128 bytes each, no longer fit in a core's own cache.
constexpr std::size_t look_ahead_from = 16384;

char* put(char* to, const void* from, std::size_t size) {
  if (size != 0) std::memcpy(to, from, size);
  return to + size;
}

// The same for the bytes of an entry or a code: nearly always 8 or 2 of
// them, copied without a call.
inline char* put_text(char* to, std::string_view text) {
  switch (text.size()) {
    case 0: return to;
    case 2: std::memcpy(to, text.data(), 2); return to + 2;
    case 8: std::memcpy(to, text.data(), 8); return to + 8;
    default: return put(to, text.data(), text.size());
  }
}

std::string_view take(const char*& from, uint32_t size) {
  std::string_view bytes(from, size);
  from += size;
  return bytes;
}

}  // namespace

void call_detail(detail_counter& detail, detail_call call, const log_fields& fields,
                 file_transfer transfer, std::string_view entry, int32_t message_size) {
  switch (call) {
    case detail_call::none: return;
    case detail_call::connection: detail.connection(fields, true, entry); return;
    case detail_call::hidden_connection: detail.connection(fields, false, entry); return;
    case detail_call::disconnection: detail.disconnection(fields); return;
    case detail_call::message: detail.message(fields, message_size); return;
    case detail_call::long_file_code: detail.long_file_code(fields, transfer); return;
    case detail_call::pg_line: detail.pg_line(fields); return;
    case detail_call::other_line: detail.other_line(fields); return;
  }
}

table_queue::table_queue(const table_targets& targets, bool use_threads)
    : targets_(targets),
      tables_([this](std::string_view piece) { apply_lines(piece); }, piece_size,
              pieces_in_flight, use_threads),
      downloads_([this](std::string_view piece) { apply_downloads(piece); }, piece_size,
                 pieces_in_flight, use_threads) {}

table_queue::table_queue(const table_targets& targets, edge::piece_worker::consumer lines,
                         edge::piece_worker::consumer downloads)
    : targets_(targets),
      tables_(std::move(lines), piece_size, pieces_in_flight, false),
      downloads_(std::move(downloads), piece_size, pieces_in_flight, false) {}

namespace {

bool fits_byte(int32_t value) { return value >= INT8_MIN && value <= INT8_MAX; }

}  // namespace

void table_queue::write_line(const log_fields& fields) {
  const uint8_t call = ops_ & detail_mask;
  const bool reads_code = call == static_cast<uint8_t>(detail_call::message) ||
                          call == static_cast<uint8_t>(detail_call::other_line);
  const std::string_view code = reads_code ? fields.code : std::string_view();
  // Only the station event and the connection that comes with it read the
  // entry; a line of neither keeps none.
  std::string_view entry = (ops_ & user_op) != 0 ? entry_ : std::string_view();
  const bool later = entry.data() == later_entry_text;
  if (later) entry = {};
  const bool wide = !fits_byte(fields.month) || !fits_byte(fields.day) ||
                    !fits_byte(fields.hour) || !fits_byte(fields.minute) ||
                    !fits_byte(fields.second) || !fits_byte(fields.channel) ||
                    entry.size() > UINT8_MAX || code.size() > UINT16_MAX;
  const uint8_t ops =
      static_cast<uint8_t>(ops_ | (wide ? wide_op : 0) | (later ? later_op : 0));
  const uint8_t flags = static_cast<uint8_t>(message_flags_ | transfer_ << 3);
  auto byte = [](int32_t value) { return static_cast<uint64_t>(static_cast<uint8_t>(value)); };
  uint64_t first = ops | byte(kind_) << 8 | uint64_t{flags} << 16, second = 0;
  if (!wide) {
    first |= byte(static_cast<int32_t>(entry.size())) << 24 | byte(fields.month) << 32 |
             byte(fields.day) << 40 | byte(fields.hour) << 48 | byte(fields.minute) << 56;
    second = byte(fields.second) | byte(fields.channel) << 8 |
             static_cast<uint64_t>(code.size()) << 16;
  }
  second |= uint64_t{static_cast<uint32_t>(size_)} << 32;

  std::size_t size = line_header + (later ? later_entry_size : entry.size()) + code.size();
  if ((ops_ & pg_op) != 0) size += sizeof(uint32_t) + pg_rest_.size();
  if (wide) size += sizeof(wide_fields);
  char* to = tables_.room(size);
  to = put(to, &first, sizeof first);
  to = put(to, &second, sizeof second);
  if (wide) {
    const wide_fields numbers{fields.month,  fields.day,     fields.hour,
                              fields.minute, fields.second,  fields.channel,
                              static_cast<uint32_t>(entry.size()),
                              static_cast<uint32_t>(code.size())};
    to = put(to, &numbers, sizeof numbers);
  }
  if (later) {
    std::memset(to, 0, later_entry_size);
    to += later_entry_size;
  } else {
    to = put_text(to, entry);
  }
  to = put_text(to, code);
  if ((ops_ & pg_op) != 0) {
    const uint32_t rest_size = static_cast<uint32_t>(pg_rest_.size());
    to = put(to, &rest_size, sizeof rest_size);
    put(to, pg_rest_.data(), pg_rest_.size());
  }
  tables_.used(size);
  ops_ = 0;
  if (--lines_until_check_ == 0) {
    lines_until_check_ = check_every;
    check();
  }
}

void table_queue::download(int32_t channel, std::string_view rest, std::string_view entry) {
  download_record record;
  const bool later = entry.data() == later_entry_text;
  if (later) entry = {};
  const bool wide = !fits_byte(channel) || entry.size() >= later_download ||
                    rest.size() > UINT16_MAX;
  std::size_t size = sizeof record + (later ? later_entry_size : entry.size()) + rest.size();
  wide_download_record numbers;
  if (wide) {
    record.entry_size = wide_download;
    numbers = wide_download_record{
        channel, later ? later_wide_download : static_cast<uint32_t>(entry.size()),
        static_cast<uint32_t>(rest.size())};
    size += sizeof numbers;
  } else {
    record.channel = static_cast<int8_t>(channel);
    record.entry_size = static_cast<uint8_t>(later ? later_download : entry.size());
    record.rest_size = static_cast<uint16_t>(rest.size());
  }
  char* to = downloads_.room(size);
  to = put(to, &record, sizeof record);
  if (wide) to = put(to, &numbers, sizeof numbers);
  if (later) {
    std::memset(to, 0, later_entry_size);
    to += later_entry_size;
  } else {
    to = put_text(to, entry);
  }
  put(to, rest.data(), rest.size());
  downloads_.used(size);
}

const char* table_queue::skim_line(const char* from, uint8_t& ops, char& kind,
                                   std::string_view& entry) {
  uint64_t first, second;
  std::memcpy(&first, from, sizeof first);
  std::memcpy(&second, from + sizeof first, sizeof second);
  from += line_header;
  ops = static_cast<uint8_t>(first);
  kind = static_cast<char>(static_cast<uint8_t>(first >> 8));
  uint32_t entry_size, code_size;
  if ((ops & wide_op) != 0) {
    wide_fields numbers;
    std::memcpy(&numbers, from, sizeof numbers);
    from += sizeof numbers;
    entry_size = numbers.entry_size;
    code_size = numbers.code_size;
  } else {
    entry_size = static_cast<uint8_t>(first >> 24);
    code_size = static_cast<uint16_t>(second >> 16);
  }
  entry = take(from, entry_size);
  if ((ops & later_op) != 0) from += later_entry_size - entry_size;
  from += code_size;
  if ((ops & pg_op) != 0) {
    uint32_t rest_size;
    std::memcpy(&rest_size, from, sizeof rest_size);
    from += sizeof rest_size + rest_size;
  }
  return from;
}

namespace {

// The entry of `channel` in the table, as a line of a later block finds it.
std::string_view table_entry(const std::array<std::string, channel_count>& table,
                             int32_t channel) {
  if (channel < 0 || channel >= channel_count) return {};
  return table[static_cast<std::size_t>(channel)];
}

}  // namespace

void table_queue::fill_line_entries(char* piece, std::size_t size,
                                    const std::array<std::string, channel_count>& table) {
  char* from = piece;
  char* const end = piece + size;
  while (from < end) {
    uint64_t first, second;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&second, from + sizeof first, sizeof second);
    char* at = from + line_header;
    const uint8_t ops = static_cast<uint8_t>(first);
    uint32_t entry_size, code_size;
    int32_t channel;
    wide_fields numbers;
    char* const numbers_at = at;
    if ((ops & wide_op) != 0) {
      std::memcpy(&numbers, at, sizeof numbers);
      at += sizeof numbers;
      entry_size = numbers.entry_size;
      code_size = numbers.code_size;
      channel = numbers.channel;
    } else {
      entry_size = static_cast<uint8_t>(first >> 24);
      code_size = static_cast<uint16_t>(second >> 16);
      channel = static_cast<int8_t>(static_cast<uint8_t>(second >> 8));
    }
    if ((ops & later_op) != 0) {
      const std::string_view entry = table_entry(table, channel);
      const uint32_t filled = static_cast<uint32_t>(std::min(entry.size(), later_entry_size));
      put(at, entry.data(), filled);
      if ((ops & wide_op) != 0) {
        numbers.entry_size = filled;
        std::memcpy(numbers_at, &numbers, sizeof numbers);
      } else {
        first = (first & ~(uint64_t{0xFF} << 24)) | uint64_t{filled} << 24;
        std::memcpy(from, &first, sizeof first);
      }
      at += later_entry_size;
    } else {
      at += entry_size;
    }
    at += code_size;
    if ((ops & pg_op) != 0) {
      uint32_t rest_size;
      std::memcpy(&rest_size, at, sizeof rest_size);
      at += sizeof rest_size + rest_size;
    }
    from = at;
  }
}

void table_queue::fill_download_entries(char* piece, std::size_t size,
                                        const std::array<std::string, channel_count>& table) {
  char* from = piece;
  char* const end = piece + size;
  while (from < end) {
    download_record record;
    std::memcpy(&record, from, sizeof record);
    char* at = from + sizeof record;
    uint32_t entry_size, rest_size;
    bool later;
    if (record.entry_size == wide_download) {
      wide_download_record numbers;
      std::memcpy(&numbers, at, sizeof numbers);
      later = (numbers.entry_size & later_wide_download) != 0;
      entry_size = numbers.entry_size & ~later_wide_download;
      rest_size = numbers.rest_size;
      if (later) {
        const std::string_view entry = table_entry(table, numbers.channel);
        entry_size = static_cast<uint32_t>(std::min(entry.size(), later_entry_size));
        put(at + sizeof numbers, entry.data(), entry_size);
        numbers.entry_size = later_wide_download | entry_size;
        std::memcpy(at, &numbers, sizeof numbers);
      }
      at += sizeof numbers;
    } else {
      later = (record.entry_size & later_download) != 0;
      entry_size = record.entry_size & static_cast<uint8_t>(~later_download);
      rest_size = record.rest_size;
      if (later) {
        const std::string_view entry = table_entry(table, record.channel);
        entry_size = static_cast<uint32_t>(std::min(entry.size(), later_entry_size));
        put(at, entry.data(), entry_size);
        record.entry_size = static_cast<uint8_t>(later_download | entry_size);
        std::memcpy(from, &record, sizeof record);
      }
    }
    at += later ? later_entry_size : entry_size;
    from = at + rest_size;
  }
}

void table_queue::apply_lines(std::string_view piece) {
  run_state& state = targets_.state;
  const char* from = piece.data();
  const char* const end = from + piece.size();
  // The connections of a piece are known before they are counted: a
  // cursor runs up to `far` of them ahead, asking for what finding the
  // station of each reads (the entry's slot, the station's filter word and
  // slot), and `near` connections ahead the station's record is asked for.
  // With half a million stations a connection waited for memory three or
  // four times over; so the waits overlap. The other events of a station
  // follow its connection, and find all of it in the caches. The asking
  // changes nothing (TableQueue.SameTablesOnThreadsInlineAndDirect).
  // A table of a few thousand stations stays in the caches: there the
  // cursor's walk only costs (a tenth of this thread's time in a week of a
  // million lines and a thousand stations).
  constexpr std::size_t far = 16, near = 8;
  const bool look_ahead = state.tables.user_list.size() >= look_ahead_from;
  user_entry_cache::look_ahead asked[far];
  const char* ahead = from;
  std::size_t seen = 0, counted = 0;  // connections passed by the cursor, counted
  while (from < end) {
    uint64_t first, second;
    std::memcpy(&first, from, sizeof first);
    std::memcpy(&second, from + sizeof first, sizeof second);
    from += line_header;
    auto signed_byte = [](uint64_t word, int at) {
      return static_cast<int32_t>(static_cast<int8_t>(static_cast<uint8_t>(word >> at)));
    };
    line_record line;
    line.ops = static_cast<uint8_t>(first);
    line.kind = static_cast<char>(static_cast<uint8_t>(first >> 8));
    line.flags = static_cast<uint8_t>(first >> 16);
    line.size = static_cast<int32_t>(static_cast<uint32_t>(second >> 32));
    if ((line.ops & wide_op) != 0) {
      wide_fields numbers;
      std::memcpy(&numbers, from, sizeof numbers);
      from += sizeof numbers;
      line.month = numbers.month;
      line.day = numbers.day;
      line.hour = numbers.hour;
      line.minute = numbers.minute;
      line.second = numbers.second;
      line.channel = numbers.channel;
      line.entry_size = numbers.entry_size;
      line.code_size = numbers.code_size;
    } else {
      line.entry_size = static_cast<uint8_t>(first >> 24);
      line.month = signed_byte(first, 32);
      line.day = signed_byte(first, 40);
      line.hour = signed_byte(first, 48);
      line.minute = signed_byte(first, 56);
      line.second = signed_byte(second, 0);
      line.channel = signed_byte(second, 8);
      line.code_size = static_cast<uint16_t>(second >> 16);
    }
    log_fields fields;
    fields.month = line.month;
    fields.day = line.day;
    fields.hour = line.hour;
    fields.minute = line.minute;
    fields.second = line.second;
    fields.channel = line.channel;
    const std::string_view entry = take(from, line.entry_size);
    if ((line.ops & later_op) != 0) from += later_entry_size - line.entry_size;
    fields.code = take(from, line.code_size);
    std::string_view rest;
    if ((line.ops & pg_op) != 0) {
      uint32_t rest_size;
      std::memcpy(&rest_size, from, sizeof rest_size);
      from += sizeof rest_size;
      rest = take(from, rest_size);
    }
    const detail_call call = static_cast<detail_call>(line.ops & detail_mask);
    const file_transfer transfer = static_cast<file_transfer>(line.flags >> 3);

    // In the order of the line's dispatch: a PG line's use before its
    // detail, a disconnection's detail before its station event, else the
    // station event first.
    if ((line.ops & pg_op) != 0) targets_.programs.record_pg_use(state.tables, state.config, rest);
    const bool detail_first = call == detail_call::disconnection;
    if (detail_first) call_detail(targets_.detail, call, fields, transfer, entry, line.size);
    if ((line.ops & user_op) != 0) {
      if (line.kind == 'c' && look_ahead) {
        while (seen < counted + far && ahead < end) {
          uint8_t ahead_ops;
          char ahead_kind;
          std::string_view ahead_entry;
          ahead = skim_line(ahead, ahead_ops, ahead_kind, ahead_entry);
          if ((ahead_ops & user_op) != 0 && ahead_kind == 'c')
            asked[seen++ % far] = targets_.users.ask_for_entry(state.tables, ahead_entry);
        }
        if (counted + near < seen)
          targets_.users.ask_for_station(state.tables, asked[(counted + near) % far]);
        ++counted;
      }
      message_details message;
      message.message_size = line.size;
      message.ack_flag = (line.flags & 1) != 0;
      message.bulletin_flag = (line.flags & 2) != 0;
      message.private_flag = (line.flags & 4) != 0;
      // The station events come from lines of two-character codes, whose
      // minute stamp the scan has just set.
      const int32_t current_minute =
          minute_stamp(fields.month, fields.day, fields.hour, fields.minute);
      update_user_stats(state.tables, state.config, message, current_minute, entry, line.kind,
                        line.size, targets_.users);
    }
    if (!detail_first && call != detail_call::none)
      call_detail(targets_.detail, call, fields, transfer, entry, line.size);
  }
}

const char* table_queue::skim_download(const char* from, int32_t& channel,
                                       std::string_view& entry, std::string_view& rest) {
  download_record record;
  std::memcpy(&record, from, sizeof record);
  from += sizeof record;
  channel = record.channel;
  uint32_t entry_size = record.entry_size, rest_size = record.rest_size;
  bool later = false;
  if (record.entry_size == wide_download) {
    wide_download_record numbers;
    std::memcpy(&numbers, from, sizeof numbers);
    from += sizeof numbers;
    channel = numbers.channel;
    later = (numbers.entry_size & later_wide_download) != 0;
    entry_size = numbers.entry_size & ~later_wide_download;
    rest_size = numbers.rest_size;
  } else if ((record.entry_size & later_download) != 0) {
    later = true;
    entry_size = record.entry_size & static_cast<uint8_t>(~later_download);
  }
  entry = take(from, entry_size);
  if (later) from += later_entry_size - entry_size;
  rest = take(from, rest_size);
  return from;
}

void table_queue::apply_downloads(std::string_view piece) {
  statistics_tables& tables = targets_.state.tables;
  download_cache& downloads = targets_.downloads;
  const char* from = piece.data();
  const char* const end = from + piece.size();
  // The downloads of a piece are known before they are counted: a cursor
  // runs `far` of them ahead, asking for the slots of each one's path and
  // entry; `station` downloads ahead, those are in the caches, and its
  // station's header is asked for, `file` ahead the slot of its file there,
  // `count` ahead the record it counts. Each download waited for memory
  // three or four times over, one wait after the other; so the waits of
  // several overlap. The asking changes nothing
  // (TableQueue.SameTablesOnThreadsInlineAndDirect).
  constexpr std::size_t far = 16, station = 10, file = 6, count = 3;
  download_cache::look_ahead asked[far];
  const char* ahead = from;
  std::size_t seen = 0, counted = 0;  // downloads passed by the cursor, counted
  while (from < end) {
    while (seen < counted + far && ahead < end) {
      int32_t ahead_channel;
      std::string_view ahead_entry, ahead_rest;
      edge::prefetch(ahead + 1024);
      ahead = skim_download(ahead, ahead_channel, ahead_entry, ahead_rest);
      asked[seen++ % far] = downloads.ask_for_path(ahead_rest, ahead_entry, ahead_channel);
    }
    if (counted + station < seen) downloads.ask_for_station(asked[(counted + station) % far]);
    if (counted + file < seen) downloads.ask_for_file(asked[(counted + file) % far]);
    if (counted + count < seen) downloads.ask_for_count(tables, asked[(counted + count) % far]);
    ++counted;
    int32_t channel;
    std::string_view entry, rest;
    from = skim_download(from, channel, entry, rest);
    downloads.record_download(tables, rest, entry, channel);
  }
}

void table_queue::flush() {
  tables_.finish();
  downloads_.finish();
}

void table_queue::finish() {
  tables_.finish();
  downloads_.finish();
}

void table_queue::check() {
  if (tables_.failed() || downloads_.failed()) finish();
}

}  // namespace morvek
