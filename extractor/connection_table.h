// The table that the listing writes: title, heading, the entries `columns`
// to a row, and the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "connection_record.h"
#include "local_time.h"
#include "options.h"

namespace zentravo {

// Where the table's bytes go.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  virtual void write(const char* data, std::size_t size) = 0;
};

// One entry is " %6.6s  %02d %02d %02d/%02d/%04d %02d:%02d  %02d:%02d":
// callsign, the Ch and Pt columns (shown_channel_and_port), date and time of
// the connection and time of the disconnection, both in local time.
constexpr std::size_t entry_width = 38;
// Ch and Pt of FBB 7's records reach 256, three digits each.
constexpr std::size_t widest_entry = entry_width + 2;

// Writes the entry of `record` into `out` and gives its length: entry_width
// bytes, more only when Ch or Pt passes 99. A connection whose local date is
// outside the years 0 to 9999 shows 00/00/0000 00:00, a disconnection
// outside them 00:00.
std::size_t format_entry(const connection_record& record, channel_bytes form,
                         local_time_cache& times, char* out);

class connection_table {
 public:
  connection_table(const run_state& state, byte_sink& out);

  // The title line and the heading line.
  void begin();
  // One entry, then " " and 0xB3, or a line end when it ends its row.
  void add(const connection_record& record, channel_bytes form, local_time_cache& times);
  // The count of entries, and everything written out to the sink.
  void finish();
  // Writes out what is held back, so that failures of the sink show.
  void flush();

  long connection_count() const { return connection_count_; }

 private:
  const run_state& state_;
  byte_sink& out_;
  long connection_count_ = 0;
  int row_fill_ = 0;  // entries already on the current row
  // Entries are gathered here and handed to the sink in large pieces.
  char pending_[16384];
  std::size_t pending_used_ = 0;
};

}  // namespace zentravo
