// The analyser's run state: settings, scan-wide totals, statistics tables.
//
// Every module takes the pieces it needs by reference; nothing here is
// global. Counters that the BBS tradition keeps in 16 bits are held in 32
// bits and byte sums in 64 bits, so that nothing wraps on a busy week; they
// are printed with the same widths, so every value that fits the old widths
// prints the same.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "detail/detail_tables.h"

namespace morvek {

inline constexpr const char program_ident[] = "Morvek v3.9i";

inline constexpr int port_count = 10;         // port 0 is the keyboard
inline constexpr int channel_count = 52;      // channels 0..51 pass the filter
inline constexpr int pg_name_slots = 20;
inline constexpr int excluded_call_slots = 20;
inline constexpr int over_limit_slots = 100;

// The name of a port that has no name in the configuration.
inline constexpr const char unnamed_port[] = "  ???? ";

enum class log_mode { file = 0, log = 1 };

// Configuration file, first nine lines.
struct settings {
  std::string bbs_callsign;      // upper case
  int32_t attempt_limit = 10;
  bool partial_user_log = false;
  char line_prefix = '\xff';     // a blank when partial_user_log is on
  int32_t random_size_limit = 0;
  std::string log_dir;           // always ends in a directory separator
  std::string import_file;
  std::array<std::string, port_count> port_names = {
      unnamed_port, unnamed_port, unnamed_port, unnamed_port, unnamed_port,
      unnamed_port, unnamed_port, unnamed_port, unnamed_port, unnamed_port};
  std::string report_file;
  std::array<std::string, pg_name_slots> pg_names;  // empty after the last
  // Each name blank-padded to 6 characters; empty after the last.
  std::array<std::string, excluded_call_slots> excluded_calls;
  int32_t box_style = 0;
  char box_char = '\xff';        // a blank when box_style is 1
  log_mode user_log_mode = log_mode::file;
  int32_t read_limit = 0;
  int32_t written_limit = 0;
  int32_t killed_limit = 0;
  int32_t yapp_down_limit = 0;
  int32_t yapp_up_limit = 0;
  std::string config_path;       // MORVEK.CFG beside the program
};

// Command line and the dates worked out at the start of the run.
struct run_options {
  int32_t forced_week = 0;       // /F
  bool weekly_mode = false;      // /T
  bool hide_progress = false;    // /N
  bool single_call_mode = false; // /U
  std::string single_call;       // upper case, at most 6 characters
  std::string first_log_name = " ";
  std::string second_log_name = " ";
  std::string period_word;       // "giornaliero" or "settimanale"
  std::string yesterday_mmdd;    // "%m%d" of yesterday
  std::string yesterday_yy;      // "%y" of yesterday
  int64_t yesterday = 0;         // year * 10000 + month * 100 + day
  // A week read from the files that the BBS's week names give it: its
  // Sunday and Saturday (dates as above) and those files, in date order.
  // No files: the scan reads first_log_name and second_log_name.
  int64_t week_first = 0;
  int64_t week_last = 0;
  std::vector<std::string> week_log_names;
  // The period at the start of the ids of the run's messages
  // (messages/message_id.h): yesterday, or the week of /T.
  std::string message_period;
};

// Scan-wide counters.
struct activity_totals {
  // Message kinds '<' (0x3C) to 'Y' (0x59); other kinds have no counter.
  static constexpr char first_kind = '<';
  static constexpr char last_kind = 'Y';
  std::array<int32_t, last_kind - first_kind + 1> kind_counts{};
  std::array<int32_t, port_count> port_connections{};
  // The same connections by the hour of the day of their line (0 to 23) and
  // port; a damaged line with another hour has none.
  static constexpr int hours = 24;
  std::array<std::array<int32_t, port_count>, hours> hourly_connections{};
  int64_t pms_in_bytes = 0;
  int64_t pms_out_bytes = 0;
  int64_t fwd_in_bytes = 0;
  int64_t fwd_out_bytes = 0;
  int64_t written_total_bytes = 0;
  int32_t resets = 0;
  int32_t uploads_bin = 0;
  int32_t uploads_txt = 0;
  int32_t uploads_yapp = 0;
  int32_t uploads_modem = 0;
  int32_t downloads_bin = 0;
  int32_t downloads_txt = 0;
  int32_t downloads_yapp = 0;
  int32_t downloads_modem = 0;
  int64_t lines_counted = 0;

  // The counter of a message kind, or 0 for a kind without one.
  int32_t kind_count(char kind) const {
    return kind >= first_kind && kind <= last_kind ? kind_counts[kind - first_kind]
                                                   : 0;
  }
};

// What the scan keeps between lines.
struct scan_state {
  std::string line_mmdd;  // "%02d%02d" of the last decoded line
  // "%-6s %d" of the station that connected last on each channel; empty
  // until a connection is seen there.
  std::array<std::string, channel_count> channel_table;
  std::string connect_call;
  int32_t current_minute = 0;  // minute stamp of the current line
  std::string scan_start;      // "%02d/%02d/%s ore: %02d.%02d"
  std::string scan_end;
};

// Size and class of the current message line.
struct message_details {
  int32_t message_size = 0;
  bool ack_flag = false;
  bool bulletin_flag = false;
  bool private_flag = false;
};

// One per (callsign, port), in order of first appearance. Two cache lines,
// each on a line of its own: the first holds what nearly every event of the
// scan counts (its connection and disconnection, the YAPP transfers that
// every event checks against the limit, the messages read, written, killed,
// sent and received with their bytes), so that a station's events reach one
// line; the second its name and the rarer counts.
struct alignas(64) user_record {
  int32_t connections = 0;
  int32_t last_connect = 0;     // minute stamp
  int32_t connect_minutes = 0;  // kept within 0..99999
  int32_t yapp_downloads = 0;
  int32_t yapp_uploads = 0;
  int32_t read_count = 0;
  int32_t killed_count = 0;
  int32_t written_count = 0;
  int32_t sent_count = 0;
  int32_t received_count = 0;
  int64_t written_bytes = 0;
  int64_t sent_bytes = 0;
  int64_t received_bytes = 0;

  std::string callsign;  // blank-padded to 6, case of the first event
  int32_t port = 0;
  int32_t duplicates = 0;
  int32_t rejected = 0;
  int32_t held = 0;
  int32_t acks = 0;
  int32_t bulletins = 0;
  int32_t privates = 0;
};
static_assert(sizeof(user_record) == 128, "a station record in more than two cache lines");

// One per (callsign, file), in order of first appearance.
struct download_record {
  std::string callsign;   // blank-padded to 6
  std::string file_name;  // name and extension blank-padded to 12
  int32_t downloads = 0;
};

// One per file, in order of first appearance.
struct file_record {
  std::string file_name;  // blank-padded to 12
  int32_t downloads = 0;
};

// One per configured PG program used, in order of first use.
struct pg_record {
  std::string program;  // blank-padded to 8
  int32_t uses = 0;
};

// A record's position in statistics_tables::user_list, as the lists of the
// report's port sections and of the page hold it: 32 bits, half the room of
// a size_t in the lists of a port of half a million stations. A table of
// 2^32 records or more (512 GiB of them) gets no such lists: records_by_port
// refuses it as memory it cannot have.
using record_position = uint32_t;
using record_positions = std::vector<record_position>;

// The statistics tables filled by the scan. The lists are what the reports
// walk; the indexes beside them belong to the table modules, which keep them
// in step (keys are case-folded).
struct statistics_tables {
  std::vector<user_record> user_list;
  std::array<std::string, over_limit_slots> over_limit_calls;  // "" = free
  // The downloads are counted on a thread of their own during the scan
  // (scan/table_queue.h), the lists before and after them on another: a
  // cache line of their own, that neither writes where the other reads.
  alignas(64) std::vector<download_record> download_list;
  std::vector<file_record> file_list;
  alignas(64) std::vector<pg_record> pg_list;
  int32_t pg_count = 0;
  std::vector<std::string> written_calls;

  std::unordered_map<std::string, std::size_t> user_index;
  alignas(64) std::unordered_map<std::string, std::size_t> download_index;  // as download_list
  std::unordered_map<std::string, std::size_t> file_index;
  alignas(64) std::unordered_map<std::string, std::size_t> pg_index;
  std::unordered_map<std::string, std::size_t> over_limit_index;
  std::unordered_map<std::string, std::size_t> written_index;
};

// State of the writers that lives for the whole run.
struct output_state {
  bool attempts_heading_written = false;  // heading of the attempts list
  int32_t port_blocks_written = 0;        // port blocks of all user messages
};

// Everything the run sequence owns.
struct port_pages;  // report/port_section.h

struct run_state {
  settings config;
  run_options options;
  // Written by the scan at every line, read by it only: apart from the
  // settings, which the workers of the scan read too.
  alignas(64) activity_totals totals;
  scan_state scan;
  message_details message;
  // Filled beside the scan, on threads of their own (scan/table_queue.h):
  // not on a cache line that the scan writes at every line, as it does the
  // totals, scan and message.
  alignas(64) statistics_tables tables;
  alignas(64) week_detail detail;  // the week in depth, counted by the same scan
  alignas(64) output_state output;
  // The ports' summaries, made once when the scan is over for the report
  // and the page, which read the same tables and settings of them (the
  // report/port_section.h); null: each makes its own.
  std::shared_ptr<const port_pages> port_summaries;
};

}  // namespace morvek
