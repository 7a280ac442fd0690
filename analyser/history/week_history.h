// The weeks of the year: one row for each Sunday-to-Saturday week of the
// weekly logs in the log directory, newest first, at most the last
// `history_weeks`.
//
// Every log is read once. Its lines go, by the full date of each, to a fresh
// set of statistics tables for the week of that date, fed by the scan's own
// line handler; when the file has been read, the row of each such week is
// taken from its tables (detail/week_measures.h: week_history_row() and
// week_station_keys()) and the tables go. A week whose days lie in two files
// gets the sum of the rows of both parts, and as its stations those of both
// together. So at most the tables of the weeks of one file are in memory at
// once for each thread reading the logs (one or two weeks; at most three
// threads), besides the rows and the stations of each week. The files are
// read on the threads in any order, but each file's rows are added to the
// history in the order of the files, as when they are read one by one.
//
// The full date of a line:
//   - fbblogYY.WW (WW 01 to 52): the year ending in YY nearest the file's
//     date, and only the days that the BBS writes into that file count
//     (scan/bbs_weeks.h: two stretches a year apart, or two weeks); lines
//     of other days are left out, so every day comes from exactly one file
//     however many hold it.
//   - The names without a year (FBBLOG.WW, MORVEK.WW, MORVEK, and
//     fbblogYY.WW with a number the BBS never writes): the last date of the
//     line's month and day on or before the file's date, since the file
//     changed last when its last line was written; the WW is not looked at.
//     A day that an fbblogYY.WW file holds lines of is taken from that file
//     alone (a copy of it under an older name counts once); between files
//     of these names a day can be split (a week that changed during the
//     day), and the lines of all of them count.
//
// The history ends with the newest week that a log was last written in (the
// week of today at the latest: a file dated in the future does not move
// it), and goes back `history_weeks` weeks from there; files that hold no
// day of that stretch are not read. Its first and last rows are weeks with
// lines; a week between them without any is a row with no lines and no
// files (no log in the folder). A log that cannot be read, wholly or in
// part, is named in `unreadable` and in the rows of the weeks it may hold;
// the other weeks count as ever.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/week_measures.h"
#include "edge/clock.h"
#include "platform.h"
#include "scan/bbs_weeks.h"
#include "scan/log_line.h"
#include "state.h"

namespace morvek {

inline constexpr int history_weeks = 104;

struct history_week {
  day_range days;  // Sunday to Saturday
  // The counts, and what the history sets: the week's name (its Sunday as
  // YYYY-MM-DD), its number, its last day, whether today lies in it, the
  // lines counted, the files they came from, the files that could not be
  // read and may hold its days, and the stations not seen in any earlier
  // week of the history.
  history_row row;
};

struct unreadable_log {
  std::string name;    // as the folder has it
  std::string path;
  std::string reason;  // the system's
  bool opened = false; // read in part, until an error
};

struct week_history {
  std::vector<history_week> weeks;  // newest first
  std::vector<unreadable_log> unreadable;
  int64_t stations = 0;  // distinct stations of all the weeks
  int64_t lines = 0;     // lines counted in all the weeks
  int64_t files_read = 0;
  int64_t files_taken = 0;  // of files_read, the log the scan read whole (week_history_reader)

  // The rows alone, newest first, as the numbers as data hold them.
  std::vector<history_row> rows() const;
};

// How the history does its work. The logs are read on several threads at
// once, unless `threads` is false (or no thread can be had): then on the
// caller's, when the history is read, with the same results. `fault`, when set, is called by the work
// with a log's name before it counts lines of it, on whichever thread
// counts them: the tests make it throw, as a failure of the work would.
struct history_work {
  bool threads = true;
  std::function<void(const std::string& log_name)> fault;
};

// The history of the logs in `config.log_dir`, with the settings of
// `config` (ports, excluded calls, random sizes). `today` decides the week
// in progress and where the history ends at the latest. Never throws for a
// log it cannot read; what the work throws otherwise (no memory) is thrown
// here, on the caller's thread.
week_history read_week_history(const settings& config, calendar_date today,
                               const edge::clock_source& clock,
                               const history_work& work = {});

class history_reader;

// The same history, begun before the run's scan so that its work is done
// beside the scan's, on threads of its own: its logs are read while the
// scan runs, the log the scan reads among them. The scan's handler tells it
// (listen_to) which log the scan reads and that the scan read it whole.
// When the folder has changed by read(), or the scan's log has, or the
// scan did not read it, the history reads every log again; a log read
// beside the scan that changed since is read again: read() gives what
// read_week_history gives. Every thread has ended when read() returns or
// throws, and when the reader goes (a run whose scan failed).
class week_history_reader {
 public:
  week_history_reader(const settings& config, calendar_date today,
                      const edge::clock_source& clock, const history_work& work = {});
  ~week_history_reader();
  week_history_reader(const week_history_reader&) = delete;
  week_history_reader& operator=(const week_history_reader&) = delete;

  // The listener for the scan's handler, when the scan reads first the log
  // at `path`; null when the history reads that log after the scan (it is
  // none of the history's, or of the older names beside files of the BBS's
  // week names, whose days are known only once they are read). The logs
  // are read from now on.
  line_listener* listen_to(const std::string& path);
  // The scan is done, after `lines_given` lines given to its handler (its
  // lines_given()): what the handler reads from now on is none of the
  // scan's log.
  void scan_done(int64_t lines_given);
  // The history; the logs are added at the first call only. Throws what
  // the reading of a log threw, at the turn of that log.
  const week_history& read();

 private:
  const settings& config_;
  calendar_date today_;
  const edge::clock_source& clock_;
  history_work work_;
  std::unique_ptr<history_reader> reader_;
  std::unique_ptr<week_history> history_;  // once read
};

// "YYYY-MM-DD" of a date.
std::string iso_date(calendar_date date);

}  // namespace morvek
