// The table events of the scan handed to workers beside it: the scan's
// thread reads, decodes and counts the lines (the period, the totals, the
// channel table, the message texts), and writes what the tables read of
// each line's events into a small packed record; one worker applies the
// records of the station tables, the PG programs and the week in depth,
// another those of the downloads, each in the order the scan made them.
//
// The two share no table: the downloads touch download_list, file_list and
// their indexes only, with a cache of their own, which nothing else reads
// during the scan; the other worker has the rest of statistics_tables, the
// week in depth and the station cache that both of those read. Neither
// reads what the scan's thread writes: a record carries the entry, the
// minute, the message's size and class and the fields they would have read
// of run_state. Until finish() the scan's thread reads none of theirs.
//
// Without threads the same records are applied as each piece fills, on the
// scan's thread (TableQueue.SameTablesOnThreadsInlineAndDirect holds both
// to the tables' own calls).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "detail/week_detail.h"
#include "edge/work_thread.h"
#include "scan/log_fields.h"
#include "state.h"
#include "tables/downloads.h"
#include "tables/pg_usage.h"
#include "tables/user_stats.h"

namespace morvek {

// Which call of the week in depth a line makes.
enum class detail_call : uint8_t {
  none = 0,
  connection,         // counted
  hidden_connection,  // on a hidden port
  disconnection,
  message,
  long_file_code,
  pg_line,
  other_line,
};

// Makes that call; `entry` and `message_size` are what the line left in
// the channel table and the message details.
void call_detail(detail_counter& detail, detail_call call, const log_fields& fields,
                 file_transfer transfer, std::string_view entry, int32_t message_size);

// Where the workers put the events: the tables of a run and the caches
// that find their records.
struct table_targets {
  run_state& state;
  user_entry_cache& users;
  download_cache& downloads;
  pg_use_cache& programs;
  detail_counter& detail;
};

class table_queue {
 public:
  // `use_threads` false: the records are applied on the calling thread.
  table_queue(const table_targets& targets, bool use_threads);
  // A queue that gathers the records instead: each piece, once full or
  // flushed, to `lines` or `downloads`, on the calling thread. A block of
  // lines handled ahead of the scan's thread keeps its records so, to be
  // put in the scan's queue at its turn (append_lines, append_downloads).
  table_queue(const table_targets& targets, edge::piece_worker::consumer lines,
              edge::piece_worker::consumer downloads);

  // The entry of a line whose channel's last connection is in an earlier
  // block, handled elsewhere: given to user_event or download as it is, the
  // record keeps room for the entry, which fill_entries puts in later.
  static std::string_view later_entry() { return {later_entry_text, later_entry_size}; }

  // The events of the line being handled, gathered until end_line(): one
  // record for the whole line. The views must hold until then.
  void user_event(std::string_view entry, char kind, int32_t size,
                  const message_details& message) {
    ops_ |= user_op;
    kind_ = kind;
    size_ = size;
    message_flags_ = static_cast<uint8_t>((message.ack_flag ? 1 : 0) |
                                          (message.bulletin_flag ? 2 : 0) |
                                          (message.private_flag ? 4 : 0));
    entry_ = entry;
  }
  void pg_use(std::string_view rest) {
    ops_ |= pg_op;
    pg_rest_ = rest;
  }
  // A detail call of the line; a message's needs its size, a connection's
  // the entry of its user event (given before).
  void detail(detail_call call, file_transfer transfer, int32_t message_size) {
    ops_ |= static_cast<uint8_t>(call);
    transfer_ = static_cast<uint8_t>(transfer);
    if (call == detail_call::message) size_ = message_size;
  }
  // The line's events, if it had any, to the tables' worker.
  void end_line(const log_fields& fields) {
    if (ops_ != 0) write_line(fields);
  }
  // A download, to the downloads' worker at once.
  void download(int32_t channel, std::string_view rest, std::string_view entry);

  // A gathering queue's pieces being filled to their consumers; throws
  // what a consumer threw.
  void flush();
  // Gathered pieces into this queue's pieces, their entries filled in from
  // `table`: the records as if they had been written here.
  void append_lines(std::string_view piece,
                    const std::array<std::string, channel_count>& table) {
    char* to = tables_.room(piece.size());
    piece.copy(to, piece.size());
    fill_line_entries(to, piece.size(), table);
    tables_.used(piece.size());
  }
  void append_downloads(std::string_view piece,
                        const std::array<std::string, channel_count>& table) {
    char* to = downloads_.room(piece.size());
    piece.copy(to, piece.size());
    fill_download_entries(to, piece.size(), table);
    downloads_.used(piece.size());
  }
  const table_targets& targets() const { return targets_; }
  // The entries left for later in a gathered piece of each kind, from the
  // channel table as it stood before the first line of the piece's block
  // (each is the entry of its line's channel there, or empty for a
  // negative channel).
  static void fill_line_entries(char* piece, std::size_t size,
                                const std::array<std::string, channel_count>& table);
  static void fill_download_entries(char* piece, std::size_t size,
                                    const std::array<std::string, channel_count>& table);

  // Waits until every record is applied, and throws what a worker threw;
  // the queue takes more records after it.
  void finish();
  // Throws what a worker threw, if one did; so that a scan stops at a
  // worker's failure instead of reading the rest of its files.
  void check();

 private:
  // What the tables read of a line's events, in 16 bytes: the fields of
  // the line in a byte each, as the decoding reads them ("%2d": -9 to 99).
  // The bytes of the entry and (for the calls that read it) the code
  // follow, then for a PG use the size of its rest and the rest. A line
  // whose numbers do not fit (not one the decoding gives) has them in a
  // wide_fields after the header instead.
  //
  // The header is two words made in registers (a record built field by
  // field in memory and then copied was read back before its bytes had
  // reached the cache, at every line):
  //   first:  ops, kind, flags, entry size, month, day, hour, minute
  //   second: second, channel, code size (16 bits), size (32 bits)
  // ops is a detail_call with user_op, pg_op and wide_op; flags the
  // message class (ack 1, bulletin 2, private 4) and the transfer << 3;
  // size that of the user event, or the message of the detail call.
  struct line_record {
    uint8_t ops = 0;
    char kind = 0;
    uint8_t flags = 0;
    uint32_t entry_size = 0;
    int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0, channel = 0;
    uint32_t code_size = 0;
    int32_t size = 0;
  };
  static constexpr std::size_t line_header = 16;
  struct wide_fields {
    int32_t month = 0, day = 0, hour = 0, minute = 0, second = 0, channel = 0;
    uint32_t entry_size = 0, code_size = 0;
  };
  // later_op: the entry has `later_entry_size` bytes of room, of which
  // entry size are the entry (0 until it is filled in).
  static constexpr uint8_t detail_mask = 0x0F;
  static constexpr uint8_t user_op = 0x10, pg_op = 0x20, wide_op = 0x40, later_op = 0x80;
  // Every channel_table entry is "%-6s %d" of a callsign of at most six
  // characters and a port 0 to 9, or empty.
  static constexpr std::size_t later_entry_size = 8;
  static constexpr char later_entry_text[later_entry_size + 1] = "\x01" "later" "\x01\x01";

  // A download: the channel, the sizes of the entry and the path; a
  // download whose numbers do not fit has entry_size wide_download and a
  // wide_download_record after it. An entry size with later_download set
  // has later_entry_size bytes of room, of which the low bits are the
  // entry's.
  struct download_record {
    int8_t channel = 0;
    uint8_t entry_size = 0;
    uint16_t rest_size = 0;
  };
  struct wide_download_record {
    int32_t channel = 0;
    uint32_t entry_size = 0, rest_size = 0;
  };
  static constexpr uint8_t wide_download = 0xFF;
  static constexpr uint8_t later_download = 0x80;
  static constexpr uint32_t later_wide_download = 0x80000000u;  // the same, wide

  void write_line(const log_fields& fields);
  void apply_lines(std::string_view piece);
  // The record at `from` read only as far as its ops, kind and entry: the
  // look-ahead's cursor. Gives the next record.
  static const char* skim_line(const char* from, uint8_t& ops, char& kind,
                               std::string_view& entry);
  // A download record read: its channel, entry and path. Gives the next
  // record.
  static const char* skim_download(const char* from, int32_t& channel, std::string_view& entry,
                                   std::string_view& rest);
  void apply_downloads(std::string_view piece);

  // Read by the workers at every record; nothing of the scan's thread on
  // its cache line, which would move between the cores at every line.
  table_targets targets_;
  // The line being handled: written by the scan's thread only.
  alignas(64) uint8_t ops_ = 0;
  char kind_ = 0;
  uint8_t message_flags_ = 0, transfer_ = 0;
  int32_t size_ = 0;
  std::string_view entry_, pg_rest_;
  uint32_t lines_until_check_ = check_every;
  static constexpr uint32_t check_every = 4096;
  // Last: started when all above is made, and stopped first.
  alignas(64) edge::piece_worker tables_;
  alignas(64) edge::piece_worker downloads_;
};

}  // namespace morvek
