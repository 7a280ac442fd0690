// The table events through the queue, on threads and inline, against the
// tables' own calls one event at a time: the same tables, week in depth and
// totals on the same logs.
#include "scan/table_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "console/test_console.h"
#include "detail/detail_test_support.h"
#include "scan/log_line.h"
#include "scan/log_line_samples.h"
#include "tables/table_dump.h"
#include "test_support.h"

namespace morvek {
namespace {

// Everything the scan fills that a writer reads after it.
std::string dump_run(const run_state& state) {
  std::string out = dump_tables(state.tables);
  const activity_totals& t = state.totals;
  out += "totals " + std::to_string(t.lines_counted) + " " + std::to_string(t.pms_in_bytes) + " " +
         std::to_string(t.pms_out_bytes) + " " + std::to_string(t.fwd_in_bytes) + " " +
         std::to_string(t.fwd_out_bytes) + " " + std::to_string(t.written_total_bytes) + " " +
         std::to_string(t.downloads_yapp) + " " + std::to_string(t.downloads_bin) + "\n";
  out += "scan " + state.scan.scan_start + " / " + state.scan.scan_end + " / " +
         state.scan.line_mmdd + " " + std::to_string(state.scan.current_minute) + "\n";
  const week_detail& detail = state.detail;
  out += "diary\n";
  for (const diary_day& day : detail.diary) {
    out += "  " + std::to_string(day.month) + "/" + std::to_string(day.day);
    for (int h = 0; h < diary_hours; ++h)
      out += " " + std::to_string(day.connections[h]) + ":" + std::to_string(day.forward_sent[h]) +
             ":" + std::to_string(day.forward_received[h]);
    out += "\n";
  }
  out += "stations\n";
  const std::vector<station_commands> commands = all_station_commands(detail, state.tables);
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const forward_sessions sessions = sessions_of(detail, i);
    out += "  " + std::to_string(i) + ":";
    for (int32_t count : commands[i].counts) out += " " + std::to_string(count);
    out += " | " + std::to_string(sessions.sessions) + " " + std::to_string(sessions.seconds) +
           " " + std::to_string(sessions.bytes) + "\n";
  }
  out += "channels\n";
  for (const channel_commands& channel : detail.channels) {
    out += "  " + std::to_string(channel.station);
    for (int32_t count : channel.counts.counts) out += " " + std::to_string(count);
    out += "\n";
  }
  return out;
}

// The first line where two dumps differ, with the other's line; empty when
// they are the same (the dumps of a busy week run to megabytes).
std::string first_difference(const std::string& got, const std::string& wanted) {
  if (got == wanted) return "";
  std::size_t at = 0;
  while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) ++at;
  const std::size_t from = got.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t start = from == std::string::npos ? 0 : from + 1;
  auto line_at = [start](const std::string& text) {
    return text.substr(start, text.find('\n', start) - start);
  };
  return "got \"" + line_at(got) + "\", wanted \"" + line_at(wanted) + "\"";
}

// A busy week: thousands of stations on ten ports (one hidden) and more
// channels than the scan counts, every kind of line the dispatch tells
// apart, damaged lines among them.
std::string busy_week(unsigned seed, int lines, int stations) {
  std::mt19937 random(seed);
  static const char* const files[] = {" C:\\FBB\\YAPP\\REPORT.ZIP", " /var/fbb/yapp/Notes.Txt",
                                      " README", " A:\\X", " \\\\SERVER\\SHARE\\LONGNAME.TXT",
                                      " ", " C:\\FBB\\BIN\\TOOLS.ZIP.OLD"};
  static const char* const codes[] = {"C", "C", "X", "MS", "MR", "M<", "M>", "MW", "MX",
                                      "MF", "MN", "MJ", "MH", "MK", "MA", "ML", "MQ", "YD",
                                      "YU", "YX", "DX", "DB", "DBGET", "DGX", "DXG1", "DZZ",
                                      "DPUT", "DCD", "MLM", "SI", "MSYS", "QQ"};
  std::string log;
  for (int i = 0; i < lines; ++i) {
    char head[16];
    const unsigned day = 20 + static_cast<unsigned>(i * 7 / lines);
    std::snprintf(head, sizeof head, "12%02u%02u%02u%02u%02u", day,
                  static_cast<unsigned>(random() % 24), static_cast<unsigned>(random() % 60),
                  static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 56));
    std::string line = head;
    std::string code = codes[random() % (sizeof codes / sizeof codes[0])];
    if (code == "C" || code == "X") code += "@ABCDEFGHI"[random() % 10];
    line += code;
    if (code[0] == 'C') {
      line += " QA" + std::to_string(random() % stations) + (random() % 2 ? "-1" : "");
    } else if (code[0] == 'M' && code.size() == 2) {
      line += sample_message_rest(random);
    } else if (code == "DX") {
      line += random() % 2 ? " PG\\ECHO QA1" : " PG\\METEOROLOGY x";
    } else if (code[0] == 'D' || code[0] == 'Y') {
      line += files[random() % (sizeof files / sizeof files[0])];
      if (random() % 4 == 0) line += std::to_string(random() % 500);
    }
    if (random() % 50 == 0) line = damaged(line, random);
    if (random() % 200 == 0) line = sample_log_line(random);
    log += line + "\n";
  }
  return log;
}

// Lines that give the queue's records their long forms: a code and a path
// longer than the short sizes hold.
std::string long_lines() {
  std::string log = "122010000003CA QA1ABC-0\n";
  log += "122010010003" + std::string(70000, 'Q') + "\n";
  log += "122010020003YD C:\\" + std::string(70000, 'A') + "\n";
  log += "122010030003DBGET " + std::string(300, 'B') + ".ZIP\n";
  log += "122010040003DX PG\\ECHO " + std::string(70000, 'x') + "\n";
  log += "122010050003XA\n";
  return log;
}

std::string sample_log() {
  std::ifstream in(MORVEK_SAMPLE_LOG, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The run of the scans below: the sample settings with a hidden port, in
// weekly mode.
std::unique_ptr<run_state> weekly_state() {
  auto state = std::make_unique<run_state>();
  sample_settings(state->config);
  state->config.port_names[5] = "Hidden";
  state->config.attempt_limit = 3;
  state->options.weekly_mode = true;
  state->options.yesterday_mmdd = "1226";
  state->options.yesterday_yy = "26";
  return state;
}

// Scans `log` in weekly mode with the table events given as `workers`; a
// few lines' fields straight to the handler, with numbers no log line
// decodes to, when `odd_fields`.
std::string scan(std::string_view log, table_workers workers, bool odd_fields) {
  std::unique_ptr<run_state> state = weekly_state();
  fixed_clock clock(1797984000);
  test_console screen;
  table_events events(*state, workers);
  log_line_handler handler(*state, screen, clock, events);
  while (!log.empty()) {
    std::size_t end = log.find('\n');
    handler.handle_log_line(log.substr(0, end));
    if (end == std::string_view::npos) break;
    log.remove_prefix(end + 1);
  }
  if (odd_fields) {
    // A connection at an hour, and one in a month, that a byte would hold
    // as another: the diary and the connection's minute would show it.
    log_fields fields;
    fields.month = 12;
    fields.day = 26;
    fields.hour = 256 + 5;
    fields.minute = 4;
    fields.channel = 7;
    fields.code = "CB";
    fields.rest = " QA77";
    handler.handle_decoded_line(fields);
    fields.hour = 5;
    fields.code = "MF";
    fields.rest = " 12B F:QA77 T:ALL@WW [300]";
    handler.handle_decoded_line(fields);
    fields.month = 256 + 12;
    fields.second = 40000;
    fields.code = "CC";
    fields.rest = " QA78";
    handler.handle_decoded_line(fields);
    fields.month = 12;
    fields.code = "MSYS";
    handler.handle_decoded_line(fields);
    fields.channel = -20;
    fields.code = "YD";
    fields.rest = " C:\\A.B";
    handler.handle_decoded_line(fields);
    fields.channel = 7;
    fields.code = "XB";
    handler.handle_decoded_line(fields);
  }
  handler.finish_events();
  return dump_run(*state);
}

TEST(TableQueue, SameTablesOnThreadsInlineAndDirect) {
  struct log_case {
    const char* name;
    std::string log;
    bool odd_fields;
  };
  const std::vector<log_case> cases = {
      {"the sample log", sample_log(), false},
      {"a busy week", busy_week(1, 200000, 3000), false},
      {"a week of few stations", busy_week(2, 60000, 40), false},
      // The look-ahead of the connections: stations met again within its
      // reach and far beyond it, while the station table grows under it.
      {"a week of many stations", busy_week(6, 150000, 50000), false},
      {"damaged lines only", [] {
         std::mt19937 random(3);
         std::string log;
         for (int i = 0; i < 20000; ++i) log += damaged(sample_log_line(random), random) + "\n";
         return log;
       }(), false},
      {"long codes and paths", long_lines() + busy_week(4, 5000, 100), false},
      {"fields no line decodes to", busy_week(5, 3000, 50), true},
      {"nothing", "", false},
  };
  for (const log_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string direct = scan(c.log, table_workers::direct, c.odd_fields);
    EXPECT_EQ(first_difference(scan(c.log, table_workers::inline_pieces, c.odd_fields), direct),
              "");
    EXPECT_EQ(first_difference(scan(c.log, table_workers::threads, c.odd_fields), direct), "");
  }
}

// A scan goes on after finish_events (a second file): the queue takes more
// lines, and the tables are those of one scan of both.
TEST(TableQueue, FinishBetweenFilesKeepsTheScanWhole) {
  const std::string first = busy_week(6, 30000, 500), second = busy_week(7, 30000, 500);
  auto scan_in_two = [&](table_workers workers) {
    auto state = std::make_unique<run_state>();
    sample_settings(state->config);
    state->options.weekly_mode = true;
    state->options.yesterday_yy = "26";
    fixed_clock clock(1797984000);
    test_console screen;
    table_events events(*state, workers);
    log_line_handler handler(*state, screen, clock, events);
    for (const std::string* log : {&first, &second}) {
      std::string_view rest = *log;
      while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        handler.handle_log_line(rest.substr(0, end));
        rest.remove_prefix(end + 1);
      }
      handler.finish_events();
    }
    return dump_run(*state);
  };
  const std::string direct = scan_in_two(table_workers::direct);
  EXPECT_EQ(first_difference(scan_in_two(table_workers::threads), direct), "");
  EXPECT_EQ(first_difference(scan_in_two(table_workers::inline_pieces), direct), "");
}

// Lines handled ahead of the scan's thread, a block at a time on several
// threads (log_line_handler::preparer_for), give the tables, counters and
// screen of the same lines handled one by one: the entries of channels
// whose connection is in an earlier block, or in the file before, filled in
// at their block's turn.
TEST(TableQueue, LinesHandledAheadGiveTheTablesOfTheScan) {
  struct log_case {
    const char* name;
    std::vector<std::string> files;
  };
  const std::vector<log_case> cases = {
      {"a busy week in two files", {busy_week(11, 120000, 3000), busy_week(12, 80000, 3000)}},
      {"a week of few stations", {busy_week(13, 60000, 40)}},
      {"a week of many stations", {busy_week(14, 150000, 50000)}},
      {"damaged lines only", {[] {
         std::mt19937 random(15);
         std::string log;
         for (int i = 0; i < 20000; ++i) log += damaged(sample_log_line(random), random) + "\n";
         return log;
       }()}},
      {"long codes and paths", {long_lines() + busy_week(16, 5000, 100)}},
      {"the sample log, then nothing", {sample_log(), ""}},
  };
  struct outcome {
    std::string dump, transcript;
    int counts_shown = 0;
    int64_t lines_given = 0;
  };
  auto scan_files = [](const std::vector<std::string>& files, table_workers workers,
                       unsigned threads) {
    std::unique_ptr<run_state> state = weekly_state();
    fixed_clock clock(1797984000);
    test_console screen;
    table_events events(*state, workers);
    log_line_handler handler(*state, screen, clock, events);
    for (std::size_t f = 0; f < files.size(); ++f) {
      handler.set_period({});
      if (threads == 0) {
        std::string_view rest = files[f];
        while (!rest.empty()) {
          std::size_t end = rest.find('\n');
          handler.handle_log_line(rest.substr(0, end));
          if (end == std::string_view::npos) break;
          rest.remove_prefix(end + 1);
        }
      } else {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("table_queue_ahead_" + std::to_string(::getpid()) + "_" + std::to_string(f));
        {
          std::ofstream out(path, std::ios::binary);
          out << files[f];
        }
        line_reader reader(path.string());
        EXPECT_TRUE(reader.is_open());
        line_block_reader blocks(reader, true, handler.preparer_for(threads), threads);
        while (const line_block* block = blocks.next()) handler.handle_block(*block);
        std::filesystem::remove(path);
      }
      handler.finish_events();
    }
    return outcome{dump_run(*state), screen.transcript, screen.counts_shown,
                   handler.lines_given()};
  };
  for (const log_case& c : cases) {
    SCOPED_TRACE(c.name);
    const outcome direct = scan_files(c.files, table_workers::direct, 0);
    for (unsigned threads : {1u, 4u}) {
      for (table_workers workers : {table_workers::threads, table_workers::inline_pieces}) {
        SCOPED_TRACE(threads);
        const outcome ahead = scan_files(c.files, workers, threads);
        EXPECT_EQ(first_difference(ahead.dump, direct.dump), "");
        EXPECT_EQ(ahead.transcript, direct.transcript);
        EXPECT_EQ(ahead.counts_shown, direct.counts_shown);
        EXPECT_EQ(ahead.lines_given, direct.lines_given);
      }
    }
  }
}

}  // namespace
}  // namespace morvek
