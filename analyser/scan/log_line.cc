#include "scan/log_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <type_traits>

#include "edge/ascii_case.h"
#include "scan/message_line.h"
#include "scan/scan_text.h"
#include "tables/downloads.h"
#include "tables/pg_usage.h"
#include "tables/user_stats.h"

namespace morvek {

using edge::clock_source;
using edge::equal_ignoring_case;

namespace {

// "%02d" of a value that "%2d" read (-9 to 99).
void append_two_digits(std::string& out, int32_t value) {
  if (value < 0) {
    out += '-';
    value = -value;
    out += static_cast<char>('0' + value);
    return;
  }
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

namespace {

// The four two-digit numbers of a word of 8 decimal digits, first pair in
// the lowest 16 bits: each pair's tens times 10 plus its units, all four
// at once. (What "%2d" reads of each pair.)
inline uint64_t digit_pairs(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  constexpr uint64_t low_bytes = 0x00FF00FF00FF00FFull;
  const uint64_t digits = word - '0' * ones;
  return (digits & low_bytes) * 10 + (digits >> 8 & low_bytes);
}

inline int32_t pair_at(uint64_t pairs, int pair) {
  return static_cast<int32_t>(pairs >> (16 * pair) & 0xFFFF);
}

// Whether the 8 bytes of `word` are all decimal digits: a byte below '0'
// sets its high bit when '0' is taken away, one above '9' when 0x46 is
// added, and a byte from 0x80 up has it set in one of the two. (A borrow or
// carry reaches the next byte only from a byte that is no digit itself.)
inline bool all_digits(uint64_t word) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  return (((word - '0' * ones) | (word + 0x46 * ones)) & 0x80 * ones) == 0;
}

// The shape of nearly every line the BBS writes: twelve digits (date, time,
// seconds, channel) and the code right after them. Read directly, it gives
// what the general scanning gives, without its steps.
bool decode_common_line(std::string_view line, log_fields& fields) {
  constexpr std::size_t digits = 12;
  if (line.size() <= digits || is_scan_space(line[digits])) return false;
  const char* text = line.data();
  const uint64_t head = load_bytes(text);
  const uint64_t tail = load_bytes(text + 4);  // digits 4 to 11
  if (!all_digits(head) || !all_digits(tail)) return false;
  const uint64_t first = digit_pairs(head), last = digit_pairs(tail);
  fields.month = pair_at(first, 0);
  fields.day = pair_at(first, 1);
  fields.hour = pair_at(first, 2);
  fields.minute = pair_at(first, 3);
  fields.second = pair_at(last, 2);
  fields.channel = pair_at(last, 3);
  const char* code = text + digits;
  const char* stop = text + line.size();
  const char* end = code + 1;
  while (end < stop && !is_scan_space(*end)) ++end;
  fields.code = std::string_view(code, static_cast<std::size_t>(end - code));
  fields.rest = std::string_view(end, static_cast<std::size_t>(stop - end));
  return true;
}

// decode_log_line of a line that holds no NUL.
bool decode_line_without_nul(std::string_view line, log_fields& fields) {
  if (decode_common_line(line, fields)) return true;

  text_scanner scan(line);
  std::string_view skipped;
  if (!scan.integer(fields.month, 2) || !scan.integer(fields.day, 2) ||
      !scan.integer(fields.hour, 2) || !scan.integer(fields.minute, 2) ||
      !scan.word(skipped, 2) || !scan.integer(fields.channel, 2) || !scan.word(fields.code))
    return false;
  fields.second = -1;
  if (std::all_of(skipped.begin(), skipped.end(), is_digit))
    fields.second = static_cast<int32_t>(digits_value(skipped));
  fields.rest = scan.remaining();  // "%[^\n]": the line holds no line end
  return true;
}

}  // namespace

bool decode_log_line(std::string_view line, log_fields& fields) {
  // The text ends at its first NUL, as a C string would.
  const void* nul = std::memchr(line.data(), '\0', line.size());
  if (nul != nullptr)
    line = line.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - line.data()));
  return decode_line_without_nul(line, fields);
}

void decode_block_lines(line_block& block) {
  const bool nul = block.may_hold_nul;
  block.fields.clear();
  block.decoded.clear();
  block.for_each_line([&block, nul](std::string_view line) {
    log_fields& fields = block.fields.emplace_back();
    const bool decoded = nul ? decode_log_line(line, fields) : decode_line_without_nul(line, fields);
    block.decoded.push_back(decoded ? 1 : 0);
    // The words of a message line are read here, off the scan's thread,
    // whether or not the scan will want them.
    if (decoded && fields.code.size() == 2 && fields.code[0] == 'M') {
      message_details message;
      parse_message_words(message, fields.rest);
      fields.message_parsed = true;
      fields.message_class = static_cast<uint8_t>((message.ack_flag ? 1 : 0) |
                                                  (message.bulletin_flag ? 2 : 0) |
                                                  (message.private_flag ? 4 : 0));
      fields.message_size = message.message_size;
    }
  });
}

void format_channel_entry(std::string& out, std::string_view callsign, int port) {
  out.assign(callsign.data(), callsign.size());
  if (out.size() < 6) out.append(6 - out.size(), ' ');
  out += ' ';
  if (port >= 0 && port <= 9)
    out += static_cast<char>('0' + port);
  else
    out += std::to_string(port);
}

int32_t minute_stamp(int32_t month, int32_t day, int32_t hour, int32_t minute) {
  // In 32 bits as the BBS tradition has it; unsigned so that a damaged
  // line cannot make it overflow.
  uint32_t stamp = static_cast<uint32_t>(month) * 43200u + static_cast<uint32_t>(day) * 1440u +
                   static_cast<uint32_t>(hour) * 60u + static_cast<uint32_t>(minute);
  return static_cast<int32_t>(stamp);
}

bool is_hidden_port_name(std::string_view name) { return equal_ignoring_case(name, "IDDEN"); }

namespace {

// The message kinds whose size and class count somewhere: received ('<',
// 'W', 'X'), sent ('>', 'F') and written ('S') messages.
bool moves_a_message(char kind) {
  switch (kind) {
    case '<': case 'W': case 'X': case '>': case 'F': case 'S': return true;
    default: return false;
  }
}

}  // namespace

void table_events::record_pg_use(std::string_view rest) {
  programs_.record_pg_use(state_.tables, state_.config, rest);
}

log_line_handler::log_line_handler(run_state& state, console& screen, const clock_source& clock,
                                   scan_events& events)
    : state_(state), screen_(screen), clock_(clock), events_(events),
      tables_(dynamic_cast<table_events*>(&events)),
      queue_(tables_ != nullptr ? tables_->queue() : nullptr),
      detail_(events.week_detail_counter()),
      every_message_(tables_ == nullptr && events.reads_every_message()),
      messages_(tables_ != nullptr || events.reads_messages()) {
  for (int port = 0; port < port_count; ++port)
    hidden_ports_[port] = is_hidden_port_name(state.config.port_names[port]);
}

bool log_line_handler::port_hidden(int port) const { return hidden_ports_[port]; }

void log_line_handler::set_line_mmdd(const log_fields& fields) {
  if (fields.month == mmdd_month_ && fields.day == mmdd_day_) return;
  mmdd_month_ = fields.month;
  mmdd_day_ = fields.day;
  std::string& mmdd = state_.scan.line_mmdd;
  mmdd.clear();
  append_two_digits(mmdd, fields.month);
  append_two_digits(mmdd, fields.day);
  mmdd_is_yesterday_ = mmdd == state_.options.yesterday_mmdd;
  if (period_.by_date) {
    std::optional<calendar_date> date = line_date(period_.year, fields.month, fields.day);
    line_in_period_ = date && period_.days.contains(*date);
  }
}

void log_line_handler::set_period(const line_period& period) {
  if (listener_ != nullptr) listener_->period_set(lines_given_);
  period_ = period;
  period_yy_.clear();
  append_two_digits(period_yy_, static_cast<int32_t>(period.year % 100));
  // The day of the next line is looked at again, and the last line counted
  // is shown again with the year of this period.
  mmdd_month_ = mmdd_day_ = -100;
  end_stamp_ = no_stamp;
}

void log_line_handler::set_scan_end(const log_fields& fields) {
  // "%02d/%02d/%s ore: %02d.%02d"
  std::string& end = state_.scan.scan_end;
  end.clear();
  append_two_digits(end, fields.day);
  end += '/';
  append_two_digits(end, fields.month);
  end += '/';
  end += period_.by_date ? period_yy_ : state_.options.yesterday_yy;
  end += " ore: ";
  append_two_digits(end, fields.hour);
  end += '.';
  append_two_digits(end, fields.minute);
}

void log_line_handler::handle_log_line(std::string_view line) { handle_log_line(line, true); }

void log_line_handler::handle_log_line(std::string_view line, bool may_hold_nul) {
  log_fields fields;
  const bool decoded =
      may_hold_nul ? decode_log_line(line, fields) : decode_line_without_nul(line, fields);
  handle_fields(line, decoded ? &fields : nullptr);
}

void log_line_handler::handle_block(const line_block& block) {
  if (block.events.handled) {
    put_in_place(block);
    return;
  }
  if (block.decoded.empty()) {  // not prepared: every block holds a line
    block.for_each_line([this, &block](std::string_view line) {
      handle_log_line(line, block.may_hold_nul);
    });
    return;
  }
  const log_fields* fields = block.fields.data();
  const uint8_t* decoded = block.decoded.data();
  block.for_each_line([this, &fields, &decoded](std::string_view line) {
    handle_fields(line, *decoded++ != 0 ? fields : nullptr);
    ++fields;
  });
}

void add_totals(activity_totals& to, const activity_totals& from) {
  // Unsigned, so that a sum wraps as the counters' own increments would.
  auto add = [](auto& sum, auto value) {
    using counter = std::remove_reference_t<decltype(sum)>;
    using wide = std::make_unsigned_t<counter>;
    sum = static_cast<counter>(static_cast<wide>(sum) + static_cast<wide>(value));
  };
  for (std::size_t k = 0; k < to.kind_counts.size(); ++k) add(to.kind_counts[k], from.kind_counts[k]);
  for (std::size_t p = 0; p < to.port_connections.size(); ++p)
    add(to.port_connections[p], from.port_connections[p]);
  for (std::size_t h = 0; h < to.hourly_connections.size(); ++h)
    for (std::size_t p = 0; p < to.hourly_connections[h].size(); ++p)
      add(to.hourly_connections[h][p], from.hourly_connections[h][p]);
  add(to.pms_in_bytes, from.pms_in_bytes);
  add(to.pms_out_bytes, from.pms_out_bytes);
  add(to.fwd_in_bytes, from.fwd_in_bytes);
  add(to.fwd_out_bytes, from.fwd_out_bytes);
  add(to.written_total_bytes, from.written_total_bytes);
  add(to.resets, from.resets);
  add(to.uploads_bin, from.uploads_bin);
  add(to.uploads_txt, from.uploads_txt);
  add(to.uploads_yapp, from.uploads_yapp);
  add(to.uploads_modem, from.uploads_modem);
  add(to.downloads_bin, from.downloads_bin);
  add(to.downloads_txt, from.downloads_txt);
  add(to.downloads_yapp, from.downloads_yapp);
  add(to.downloads_modem, from.downloads_modem);
  add(to.lines_counted, from.lines_counted);
}

namespace {

// The screen of a handler of blocks ahead: nothing is shown there.
class no_console final : public console {
 public:
  void print(std::string_view) override {}
};

}  // namespace

// A handler of its own for the blocks handled ahead, one block at a time:
// the settings, options and period of the scan's, its own counters and
// scan state, its events into a queue that gathers them into the block.
class log_line_handler::ahead_handler {
 public:
  explicit ahead_handler(const log_line_handler& scan)
      : state_(settings_of(scan.state_)),
        gathering_(
            scan.queue_->targets(),
            [this](std::string_view piece) {
              keep(current_->line_pieces, current_->line_count, piece);
            },
            [this](std::string_view piece) {
              keep(current_->download_pieces, current_->download_count, piece);
            }),
        handler_(*state_, screen_, scan.clock_, scan.events_) {
    handler_.queue_ = &gathering_;
    handler_.ahead_ = true;
    handler_.set_period(scan.period_);
  }

  void handle(line_block& block) {
    block_events& events = block.events;
    current_ = &events;
    events.line_count = events.download_count = 0;
    state_->totals = activity_totals{};
    handler_.known_.fill(false);
    handler_.decoded_any_ = handler_.minute_given_ = handler_.call_given_ = false;
    const log_fields* fields = block.fields.data();
    const uint8_t* decoded = block.decoded.data();
    block.for_each_line([this, &fields, &decoded](std::string_view line) {
      handler_.handle_fields(line, *decoded++ != 0 ? fields : nullptr);
      ++fields;
    });
    gathering_.flush();
    const scan_state& scan = state_->scan;
    events.totals = state_->totals;
    events.scan_start = scan.scan_start;
    events.scan_end = scan.scan_end;
    events.decoded_any = handler_.decoded_any_;
    events.line_mmdd = scan.line_mmdd;
    events.minute_given = handler_.minute_given_;
    events.current_minute = scan.current_minute;
    events.call_given = handler_.call_given_;
    events.connect_call = scan.connect_call;
    for (std::size_t channel = 0; channel < channel_count; ++channel) {
      events.entry_set[channel] = handler_.known_[channel];
      if (handler_.known_[channel]) events.entries[channel] = scan.channel_table[channel];
    }
    events.handled = true;
  }

 private:
  static std::unique_ptr<run_state> settings_of(const run_state& scan) {
    auto state = std::make_unique<run_state>();
    state->config = scan.config;
    state->options = scan.options;
    return state;
  }
  // A piece into the block's next string, whose room stays for the next
  // block.
  static void keep(std::vector<std::string>& pieces, std::size_t& count, std::string_view piece) {
    if (count == pieces.size()) pieces.emplace_back();
    pieces[count++].assign(piece.data(), piece.size());
  }

  std::unique_ptr<run_state> state_;
  no_console screen_;  // the scan's thread shows the block's lines
  block_events* current_ = nullptr;
  table_queue gathering_;
  log_line_handler handler_;
};

log_line_handler::~log_line_handler() = default;

block_preparer log_line_handler::preparer_for(unsigned threads) {
  aheads_.clear();
  free_aheads_.clear();
  if (queue_ == nullptr || line_reader_ != nullptr) return decode_block_lines;
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) {
    aheads_.push_back(std::make_unique<ahead_handler>(*this));
    free_aheads_.push_back(aheads_.back().get());
  }
  return [this](line_block& block) {
    decode_block_lines(block);
    ahead_handler* handler;
    {
      std::lock_guard<std::mutex> lock(aheads_mutex_);
      handler = free_aheads_.back();
      free_aheads_.pop_back();
    }
    struct give_back {
      log_line_handler& scan;
      ahead_handler* handler;
      ~give_back() {
        std::lock_guard<std::mutex> lock(scan.aheads_mutex_);
        scan.free_aheads_.push_back(handler);
      }
    } back{*this, handler};
    try {
      handler->handle(block);
    } catch (...) {
      // No memory for the block's records, say: its lines are handled on
      // the scan's thread instead, at its turn, as when there were no
      // threads to handle them ahead.
      block.events.handled = false;
    }
  };
}

void log_line_handler::put_in_place(const line_block& block) {
  const block_events& events = block.events;
  lines_given_ += static_cast<int64_t>(block.decoded.size());
  // The progress, as the lines would have shown it one by one.
  activity_totals& totals = state_.totals;
  const int64_t before = totals.lines_counted;
  for (int64_t counted = before + 1; counted <= before + events.totals.lines_counted; ++counted) {
    if (counted == 1) {
      state_.scan.scan_start = events.scan_start;
      screen_.move_to(9, 1);
      screen_.printf("Start scansione: %s\n", state_.scan.scan_start.c_str());
    }
    screen_.move_to(10, 1);
    if (!state_.options.hide_progress) screen_.show_line_count(counted);
  }
  add_totals(totals, events.totals);
  scan_state& scan = state_.scan;
  if (events.totals.lines_counted > 0) scan.scan_end = events.scan_end;
  if (events.decoded_any) scan.line_mmdd = events.line_mmdd;
  if (events.minute_given) scan.current_minute = events.current_minute;
  if (events.call_given) scan.connect_call = events.connect_call;
  // The entries left for later are those of the table as it stands before
  // the block's lines.
  for (std::size_t k = 0; k < events.line_count; ++k)
    queue_->append_lines(events.line_pieces[k], scan.channel_table);
  for (std::size_t k = 0; k < events.download_count; ++k)
    queue_->append_downloads(events.download_pieces[k], scan.channel_table);
  for (std::size_t channel = 0; channel < channel_count; ++channel)
    if (events.entry_set[channel]) scan.channel_table[channel] = events.entries[channel];
  // The next line this thread handles itself reads its day and minute
  // afresh.
  mmdd_month_ = mmdd_day_ = -100;
  end_stamp_ = no_stamp;
  queue_->check();
}

void log_line_handler::handle_decoded_line(const log_fields& fields) {
  set_line_mmdd(fields);

  // The period: channels up to 51, and only yesterday unless weekly (or
  // the days of the period set for the file).
  if (fields.channel > 51) return;
  if (period_.by_date) {
    if (!line_in_period_) return;
  } else if (!state_.options.weekly_mode && !mmdd_is_yesterday_) {
    return;
  }

  activity_totals& totals = state_.totals;
  ++totals.lines_counted;
  // Most lines repeat the minute of the line before: the text is made only
  // when it changes. The fields come from "%2d": -9 to 99, a byte each.
  auto byte = [](int32_t value) { return static_cast<uint32_t>(value) & 0xFF; };
  const uint32_t stamp = byte(fields.day) | byte(fields.month) << 8 | byte(fields.hour) << 16 |
                         byte(fields.minute) << 24;
  if (stamp != end_stamp_) {
    end_stamp_ = stamp;
    set_scan_end(fields);
  }
  if (totals.lines_counted == 1) {
    state_.scan.scan_start = state_.scan.scan_end;
    screen_.move_to(9, 1);
    screen_.printf("Start scansione: %s\n", state_.scan.scan_start.c_str());
  }
  screen_.move_to(10, 1);
  if (!state_.options.hide_progress) screen_.show_line_count(totals.lines_counted);

  state_.message.message_size = 0;
  // A negative channel has no entry: its events reach the tables with an
  // empty one.
  std::string_view entry;
  if (fields.channel >= 0) entry = entry_of(fields.channel);

  if (fields.code.size() == 2) {
    state_.scan.current_minute =
        minute_stamp(fields.month, fields.day, fields.hour, fields.minute);
    minute_given_ = true;
    dispatch_short_code(fields, entry);
  } else if (fields.code.size() > 3 && fields.code[0] == 'D') {
    dispatch_long_code(fields, entry);
  } else {
    detail_event(detail_call::other_line, fields);
  }
  if (queue_ != nullptr) queue_->end_line(fields);
}

void log_line_handler::dispatch_short_code(const log_fields& fields, std::string_view entry) {
  activity_totals& totals = state_.totals;
  char x = fields.code[1];
  switch (fields.code[0]) {
    case 'C': {  // connection
      int port = code_port(x);
      if (port < 0) return;
      if (port_hidden(port)) {
        detail_event(detail_call::hidden_connection, fields);
        return;
      }
      text_scanner scan(fields.rest);
      scan.skip_space();
      std::string_view call;
      if (!scan.run(call, is_alnum, 6)) call = {};
      state_.scan.connect_call.assign(call.data(), call.size());
      call_given_ = true;
      ++totals.port_connections[port];
      if (fields.hour >= 0 && fields.hour < activity_totals::hours)
        ++totals.hourly_connections[static_cast<std::size_t>(fields.hour)][port];
      if (fields.channel >= 0) {
        std::string& channel_entry = state_.scan.channel_table[fields.channel];
        format_channel_entry(channel_entry, state_.scan.connect_call, port);
        entry = channel_entry;
        known_[static_cast<std::size_t>(fields.channel)] = true;
      }
      user_event(entry, 'c', 0);
      detail_event(detail_call::connection, fields, entry);
      return;
    }
    case 'D':
      if (x == 'X' && fields.rest.substr(0, 4) == " PG\\") {
        pg_event(fields.rest);
        detail_event(detail_call::pg_line, fields);
      } else {
        detail_event(detail_call::other_line, fields);
      }
      return;
    case 'M': {  // message
      message_details& message = state_.message;
      // The rest is cut at the line's first NUL already. The statistics
      // tables and the week in depth read the size and class of the kinds
      // that move a message only; for theirs the others need no reading.
      if (every_message_ || (messages_ && moves_a_message(x))) {
        if (fields.message_parsed) {
          message = message_details{};
          message.message_size = fields.message_size;
          message.ack_flag = (fields.message_class & 1) != 0;
          message.bulletin_flag = (fields.message_class & 2) != 0;
          message.private_flag = (fields.message_class & 4) != 0;
          draw_message_size(message, state_.config.random_size_limit, clock_);
        } else {
          parse_message_text(message, state_.config.random_size_limit, clock_, fields.rest);
        }
      } else {
        message = message_details{};
      }
      switch (x) {
        case '<': totals.pms_in_bytes += message.message_size; break;
        case '>': totals.pms_out_bytes += message.message_size; break;
        case 'F': totals.fwd_out_bytes += message.message_size; break;
        case 'S': totals.written_total_bytes += message.message_size; break;
        case 'W':
        case 'X': totals.fwd_in_bytes += message.message_size; break;
        default: break;
      }
      // Kinds outside '<' to 'Y' have no counter.
      if (x >= activity_totals::first_kind && x <= activity_totals::last_kind)
        ++totals.kind_counts[x - activity_totals::first_kind];
      user_event(entry, x, message.message_size);
      if (detail_counter::counts_message(x)) detail_event(detail_call::message, fields);
      return;
    }
    case 'S':  // BBS start
      if (x == 'I') ++totals.resets;
      return;
    case 'X': {  // disconnection; none on the keyboard
      detail_event(detail_call::disconnection, fields);
      int port = code_port(x);
      if (port == 0 || (port > 0 && port_hidden(port))) return;
      user_event(entry, 'b', 0);
      return;
    }
    case 'Y':  // YAPP
      if (x == 'D') {
        download_event(fields.channel, fields.rest, entry);
        ++totals.downloads_yapp;
        user_event(entry, 'D', state_.message.message_size);
      } else if (x == 'U') {
        ++totals.uploads_yapp;
        user_event(entry, 'U', state_.message.message_size);
      } else {
        detail_event(detail_call::other_line, fields);
      }
      return;
    default:
      return;
  }
}

void log_line_handler::dispatch_long_code(const log_fields& fields, std::string_view entry) {
  activity_totals& totals = state_.totals;
  const file_transfer transfer = long_code_transfer(fields.code);
  detail_event(detail_call::long_file_code, fields, {}, transfer);
  switch (transfer) {
    case file_transfer::none: return;
    case file_transfer::download_bin: ++totals.downloads_bin; break;
    case file_transfer::upload_bin: ++totals.uploads_bin; break;
    case file_transfer::download_txt: ++totals.downloads_txt; break;
    case file_transfer::upload_txt: ++totals.uploads_txt; break;
    case file_transfer::download_modem: ++totals.downloads_modem; break;
    case file_transfer::upload_modem: ++totals.uploads_modem; break;
  }
  if (is_download(transfer)) download_event(fields.channel, fields.rest, entry);
}

}  // namespace morvek
