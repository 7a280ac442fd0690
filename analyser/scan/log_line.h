// One line of a BBS log: decoding, the filter of the report's period, the
// scan-wide counters and the dispatch of its event to the tables.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include <string>
#include <string_view>

#include "console/console.h"
#include "detail/week_detail.h"
#include "edge/clock.h"
#include "scan/bbs_weeks.h"
#include "scan/block_events.h"
#include "scan/line_reader.h"
#include "scan/log_fields.h"
#include "scan/table_queue.h"
#include "state.h"
#include "tables/downloads.h"
#include "tables/pg_usage.h"
#include "tables/user_stats.h"

namespace morvek {

// False when the line does not give every field up to the code; `rest` is
// empty when the line ends after the code.
bool decode_log_line(std::string_view line, log_fields& fields);

// The fields of every line of a block, as handle_log_line(line,
// block.may_hold_nul) decodes them, into block.fields and block.decoded: a
// block_preparer, so that the lines are decoded on the thread that reads
// them (LogLine.BlocksDecodedAheadGiveWhatEachLineGives holds the two
// equal).
void decode_block_lines(line_block& block);

// Whether a port of this name takes no part in the counting of connections.
bool is_hidden_port_name(std::string_view name);

// "%-6s %d" of a callsign and a port: a channel_table entry.
void format_channel_entry(std::string& out, std::string_view callsign, int port);

// month * 43200 + day * 1440 + hour * 60 + minute: every month counts 30 days.
int32_t minute_stamp(int32_t month, int32_t day, int32_t hour, int32_t minute);

// Where the events of the scan go: the statistics tables in a run, a
// recorder in tests.
class scan_events {
 public:
  virtual ~scan_events() = default;
  virtual void update_user_stats(std::string_view entry, char kind, int32_t size) = 0;
  virtual void record_download(std::string_view rest, std::string_view entry) = 0;
  virtual void record_pg_use(std::string_view rest) = 0;
  // The counter of the week in depth, which the line handler gives the
  // counted lines it has to see, after the events above; none when null.
  virtual detail_counter* week_detail_counter() { return nullptr; }
  // Whether the events want the size and class of every message line; the
  // statistics tables read them of the kinds that move a message only, and
  // so do events that say false here.
  virtual bool reads_every_message() const { return true; }
  // Whether they want the size and class of any message line; events that
  // say false get those of none (the texts are not read).
  virtual bool reads_messages() const { return true; }
};

// A second reader of what a handler is given: the history of the weeks
// learns where the scan's files begin, counted in the lines given to the
// handler (history/week_history.h); a listener that reads the lines
// themselves (the tests') is given each of them too.
class line_listener {
 public:
  virtual ~line_listener() = default;
  // set_period was called, the scan beginning a file, after `lines_given`
  // lines given to the handler in all.
  virtual void period_set(int64_t lines_given) = 0;
  // Whether line_read is to be called, asked once: a call at every line
  // cost the scan's thread of a week of a million lines 2 % of its time.
  virtual bool reads_lines() const { return false; }
  // Every line given to the handler, before it is looked at further, with
  // its fields when it decodes (null when it does not).
  virtual void line_read(std::string_view, const log_fields*) {}
};

// How table_events reaches the tables: by their own calls, one event at a
// time (direct), or through the records of a table_queue, applied on
// threads beside the scan (threads) or on the scan's thread as each piece
// fills (inline). All three give the same tables.
enum class table_workers { direct, inline_pieces, threads };

// The events into the statistics tables of `state`.
// Its caches and counters are the workers' during the scan: aligned, so
// that no cache line holds them with what the scan's thread writes.
class alignas(64) table_events final : public scan_events {
 public:
  explicit table_events(run_state& state, table_workers workers = table_workers::direct)
      : state_(state), detail_(state.detail, state, user_entries_) {
    if (workers != table_workers::direct)
      queue_ = std::make_unique<table_queue>(
          table_targets{state, user_entries_, downloads_, programs_, detail_},
          workers == table_workers::threads);
  }
  void update_user_stats(std::string_view entry, char kind, int32_t size) override {
    morvek::update_user_stats(state_.tables, state_.config, state_.message,
                              state_.scan.current_minute, entry, kind, size, user_entries_);
  }
  void record_download(std::string_view rest, std::string_view entry) override {
    downloads_.record_download(state_.tables, rest, entry);
  }
  void record_pg_use(std::string_view rest) override;
  detail_counter* week_detail_counter() override { return &detail_; }
  // record_download of a line of `channel` (-1 for none), whose entry
  // `entry` is: the cache keeps the last station of each channel.
  void record_download(int32_t channel, std::string_view rest, std::string_view entry) {
    downloads_.record_download(state_.tables, rest, entry, channel);
  }
  // The queue the line handler writes the events into; none when direct.
  table_queue* queue() { return queue_.get(); }
  // Every event handed over is in the tables, or what a worker threw is
  // thrown here. Until then only the workers touch the tables.
  void finish() {
    if (queue_) queue_->finish();
  }

 private:
  run_state& state_;
  user_entry_cache user_entries_;
  download_cache downloads_;
  pg_use_cache programs_;
  detail_counter detail_;
  // Last: its workers stop before what they fill goes.
  std::unique_ptr<table_queue> queue_;
};

// Which lines of the file being read belong to the report's period.
struct line_period {
  // Off: the lines of yesterday's month and day, or every line in weekly
  // mode, as the options say. On: the file's lines are known to be of
  // `year`, and those dated within `days` count; the first and last line
  // counted show that year.
  bool by_date = false;
  int64_t year = 0;
  day_range days;
};

class log_line_handler {
 public:
  log_line_handler(run_state& state, console& screen, const edge::clock_source& clock,
                   scan_events& events);
  ~log_line_handler();
  log_line_handler(const log_line_handler&) = delete;
  log_line_handler& operator=(const log_line_handler&) = delete;

  // Decodes one line, counts it when it belongs to the report's period,
  // shows the progress and dispatches its event.
  void handle_log_line(std::string_view line);
  // The same, for a line that the caller knows to hold no NUL byte when
  // `may_hold_nul` is false.
  void handle_log_line(std::string_view line, bool may_hold_nul);

  // handle_log_line of every line of a block; with the fields that
  // decode_block_lines made of them when it was its preparer, else each
  // line decoded here. A block whose lines were handled ahead (preparer_for)
  // has what they did put in place.
  void handle_block(const line_block& block);

  // The preparer of the blocks of the file whose period was set last, read
  // on up to `threads` threads (line_block_reader): each block is decoded
  // (decode_block_lines) and, when the events go through a table queue and
  // no listener reads the lines, its lines are handled there too, by a
  // handler of their own that leaves their records and counts in
  // block.events. The entry of a line whose channel's connection is in an
  // earlier block is left for later (table_queue::later_entry) and filled in
  // when handle_block puts the block in place, in the file's order. The
  // preparer holds until the next call.
  block_preparer preparer_for(unsigned threads);

  // What handle_log_line does with a line once it is decoded.
  void handle_decoded_line(const log_fields& fields);

  // The period of the lines that follow, until the next call; by the
  // options until the first.
  void set_period(const line_period& period);

  // The listener of the periods from now on; none when null.
  void set_listener(line_listener* listener) {
    listener_ = listener;
    line_reader_ = listener != nullptr && listener->reads_lines() ? listener : nullptr;
  }
  // The lines given to the handler so far, decoded or not.
  int64_t lines_given() const { return lines_given_; }

  // Waits until the events of the lines handled so far are in the tables,
  // and throws what their workers threw (table_events::finish); nothing
  // to wait for when the events are given at once.
  void finish_events() {
    if (tables_ != nullptr) tables_->finish();
  }

 private:
  class ahead_handler;

  // What handle_log_line does with a line and its fields (null when it
  // does not decode).
  void handle_fields(std::string_view line, const log_fields* fields) {
    ++lines_given_;
    if (line_reader_ != nullptr) line_reader_->line_read(line, fields);
    if (fields != nullptr) {
      decoded_any_ = true;
      handle_decoded_line(*fields);
    }
  }
  // The counters and records that the lines of a block handled ahead left,
  // in place.
  void put_in_place(const line_block& block);
  // The entry of the line's channel, from the channel table; on a handler
  // of blocks ahead, left for later when no connection of the block set it.
  std::string_view entry_of(int32_t channel) const {
    if (ahead_ && !known_[static_cast<std::size_t>(channel)]) return table_queue::later_entry();
    return state_.scan.channel_table[static_cast<std::size_t>(channel)];
  }
  void set_line_mmdd(const log_fields& fields);
  void set_scan_end(const log_fields& fields);
  void dispatch_short_code(const log_fields& fields, std::string_view entry);
  void dispatch_long_code(const log_fields& fields, std::string_view entry);
  bool port_hidden(int port) const;
  // The events of a line: the statistics tables' own are called directly
  // (no virtual call for every line), any others through scan_events.
  void user_event(std::string_view entry, char kind, int32_t size) {
    if (queue_ != nullptr)
      queue_->user_event(entry, kind, size, state_.message);
    else if (tables_ != nullptr)
      tables_->update_user_stats(entry, kind, size);
    else
      events_.update_user_stats(entry, kind, size);
  }
  void download_event(int32_t channel, std::string_view rest, std::string_view entry) {
    if (queue_ != nullptr)
      queue_->download(channel, rest, entry);
    else if (tables_ != nullptr)
      tables_->record_download(channel, rest, entry);
    else
      events_.record_download(rest, entry);
  }
  void pg_event(std::string_view rest) {
    if (queue_ != nullptr)
      queue_->pg_use(rest);
    else
      events_.record_pg_use(rest);
  }
  // A call of the week in depth: `entry` is the one of a connection's user
  // event.
  void detail_event(detail_call call, const log_fields& fields, std::string_view entry = {},
                    file_transfer transfer = file_transfer::none) {
    if (queue_ != nullptr)
      queue_->detail(call, transfer, state_.message.message_size);
    else if (detail_ != nullptr)
      call_detail(*detail_, call, fields, transfer, entry, state_.message.message_size);
  }

  run_state& state_;
  console& screen_;
  const edge::clock_source& clock_;
  scan_events& events_;
  table_events* tables_;  // events_ when they are the statistics tables, else null
  table_queue* queue_;    // the queue of tables_, when it has one
  // The date and time that line_mmdd and scan_end were last made from: most
  // lines repeat them, and they are formatted only when they change.
  int32_t mmdd_month_ = -100, mmdd_day_ = -100;
  bool mmdd_is_yesterday_ = false;  // line_mmdd is yesterday_mmdd
  uint32_t end_stamp_ = no_stamp;   // day, month, hour and minute, a byte each
  static constexpr uint32_t no_stamp = 0x9C9C9C9C;  // -100 in every byte: no line's
  bool hidden_ports_[port_count] = {};
  line_period period_;
  std::string period_yy_;        // "%02d" of period_.year
  bool line_in_period_ = false;  // by date: the day of line_mmdd counts
  detail_counter* detail_;  // null: nothing counted in depth
  bool every_message_;       // the events read every message line's size and class
  bool messages_;            // the events read the size and class of some message lines
  line_listener* listener_ = nullptr;
  line_listener* line_reader_ = nullptr;  // the listener, when it reads the lines
  int64_t lines_given_ = 0;
  // A handler of blocks ahead: the channels whose connection its block
  // holds so far, and what of the scan's state its block gave.
  bool ahead_ = false;
  std::array<bool, channel_count> known_{};
  bool decoded_any_ = false, minute_given_ = false, call_given_ = false;
  // The handlers of the blocks of the file being read, and those free.
  std::vector<std::unique_ptr<ahead_handler>> aheads_;
  std::vector<ahead_handler*> free_aheads_;
  std::mutex aheads_mutex_;
};

}  // namespace morvek
