/*
 * Turns connection records into fixed-position text and gathers the entries in a buffer before
 * they reach the sink. The title and heading bypass that buffer, so begin() has to come before the
 * first add(), and finish() last, to push out what is still held and append the count. The run
 * state and the sink are held by reference and must outlive the table.
 */
#include "connection_table.h"

#include "edge/text_format.h"

namespace zentravo {

using edge::strprintf;

namespace {

// The 40-character heading of one column of entries.
constexpr char column_heading[] = "  Call   Ch Pt  Connesso   Ora   Disc.  ";

// "%02d" of a value from 0 to 99, from a table: an entry has eight of them.
struct digit_pairs {
  char text[200];
  constexpr digit_pairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr digit_pairs pairs;

// No range check: a value outside 0 to 99 would index past the table.
char* put2(char* at, int value) {
  at[0] = pairs.text[2 * value];
  at[1] = pairs.text[2 * value + 1];
  return at + 2;
}

// "%02d" of a value from 0 to 999.
inline char* put_at_least2(char* at, int value) {
  // 256 takes the long way: '2', then the pair "56".
  if (value < 100) return put2(at, value);
  *at++ = static_cast<char>('0' + value / 100);
  return put2(at, value % 100);
}

// "%04d" of a value from 0 to 9999.
char* put4(char* at, int value) {
  put2(at, value / 100);
  put2(at + 2, value % 100);
  return at + 4;
}

// The time of disconnection; past the 64-bit range it cannot be shown.
bool add_seconds(int64_t time, int16_t duration, int64_t& out) {
  // The limit is tested before adding, because signed overflow is undefined. With time INT64_MAX
  // and duration 1, time exceeds INT64_MAX - 1 and the sum is never formed.
  if (duration > 0 && time > INT64_MAX - duration) return false;
  if (duration < 0 && time < INT64_MIN - duration) return false;
  out = time + duration;
  return true;
}

}  // namespace

// Writes no terminating NUL, so the caller must use the returned length, and `out` needs room for
// widest_entry bytes.
std::size_t format_entry(const connection_record& record, channel_bytes form,
                         local_time_cache& times, char* out) {
  // "%6.6s": at most six characters, fewer before a NUL, right-aligned.
  std::size_t length = 0;
  while (length < 6 && record.callsign[length] != '\0') ++length;
  char* at = out;
  *at++ = ' ';
  for (std::size_t i = length; i < 6; ++i) *at++ = ' ';
  for (std::size_t i = 0; i < length; ++i) *at++ = record.callsign[i];
  *at++ = ' ';
  *at++ = ' ';
  const channel_and_port shown = shown_channel_and_port(record, form);
  at = put_at_least2(at, shown.channel);
  *at++ = ' ';
  at = put_at_least2(at, shown.port);
  *at++ = ' ';

  local_fields connect;
  if (!times.convert(record.connect_time, connect)) connect = local_fields{};
  at = put2(at, connect.day);
  *at++ = '/';
  at = put2(at, connect.month);
  *at++ = '/';
  at = put4(at, connect.year);
  *at++ = ' ';
  at = put2(at, connect.hour);
  *at++ = ':';
  at = put2(at, connect.minute);
  *at++ = ' ';
  *at++ = ' ';

  local_fields disconnect;
  int64_t disconnect_time;
  // The order matters: disconnect_time is set only when add_seconds succeeds, and the || keeps
  // convert from reading it otherwise.
  if (!add_seconds(record.connect_time, record.duration, disconnect_time) ||
      !times.convert(disconnect_time, disconnect))
    disconnect = local_fields{};
  at = put2(at, disconnect.hour);
  *at++ = ':';
  at = put2(at, disconnect.minute);
  return static_cast<std::size_t>(at - out);
}

connection_table::connection_table(const run_state& state, byte_sink& out)
    : state_(state), out_(out) {}

void connection_table::begin() {
  std::string head = state_.month > 12 ? std::string("Analisi totale log\n")
                                       : strprintf("Analisi log del %d/%d\n", state_.month,
                                                   state_.year);
  for (int i = 0; i < state_.columns; ++i) head += column_heading;
  head += '\n';
  out_.write(head.data(), head.size());
}

void connection_table::add(const connection_record& record, channel_bytes form,
                           local_time_cache& times) {
  ++connection_count_;
  ++row_fill_;
  // Room is made before formatting, for 40 bytes of entry and 2 of separator, as the entry is
  // written straight into the buffer.
  if (sizeof pending_ - pending_used_ < widest_entry + 2) flush();
  char* entry = pending_ + pending_used_;
  const std::size_t width = format_entry(record, form, times, entry);
  // row_fill_ already counts this entry: with 3 columns the third makes it 3 > 2 and ends the row.
  if (row_fill_ > state_.columns - 1) {
    entry[width] = '\n';
    pending_used_ += width + 1;
    row_fill_ = 0;
  } else {
    entry[width] = ' ';
    entry[width + 1] = '\xB3';
    pending_used_ += width + 2;
  }
}

void connection_table::flush() {
  out_.write(pending_, pending_used_);
  pending_used_ = 0;
}

void connection_table::finish() {
  // Held entries go first, or the count would precede them. The first line end below also closes a
  // row left incomplete.
  flush();
  std::string count = strprintf("\n\n%ld Connessioni.\n", connection_count_);
  out_.write(count.data(), count.size());
}

}  // namespace zentravo
