// Deterministic inputs for the benchmark: BBS directories with a MORVEK.CFG
// and a weekly log, and STATIS.DAT files. The same parameters always give
// the same bytes, on any machine, so figures of two runs can be compared.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// A week of a busy BBS: sessions of `stations` stations on `ports` radio
// ports (and a few on the keyboard), with every event family of the log:
// connections and disconnections, BBS starts, messages of every kind with
// their sizes and classes, file downloads and uploads of every kind, YAPP,
// PG programs, and lines that count only as lines.
struct week_log_shape {
  int64_t lines = 1000000;
  int stations = 5000;
  int ports = 9;
  int files = 300;
  int programs = 20;  // all of them configured, and a few more that are not
  uint64_t seed = 1;
};

// One port with many stations, each connecting a few times with a little
// traffic: what makes the port section of the report large.
struct crowded_port_shape {
  int stations = 50000;
  uint64_t seed = 2;
};

// A week in which every station forwards mail, each on several ports: what
// makes the port sections of the web page longest, a station list and a
// forward table on every port, each row of the one with a row in the other.
struct forwarding_week_shape {
  int stations = 5000;
  int ports = 9;
  int ports_per_station = 4;  // and one more for every second station
  uint64_t seed = 3;
};

// Weeks of the shape of `week` one after the other from the Sunday
// `first_sunday` (YYYYMMDD), as FBB 7 writes them: each day's lines into
// the file fbblogYY.WW of the day (YY its year, WW the week of the Sunday
// on or before it, a week 53 as 01), so that a file can hold two stretches
// of days a year apart; each file dated by its last day.
struct year_log_shape {
  week_log_shape week;
  int64_t first_sunday = 20250105;
  int weeks = 52;
};

// Writes `directory`/MORVEK.CFG and `directory`/log/MORVEK.51. The
// configuration asks for everything: port names, PG programs, excluded
// stations, per-station logs for the busiest stations, and directives of
// every kind. Returns false when a file cannot be written.
bool write_week_bbs(const std::string& directory, const week_log_shape& shape);
bool write_crowded_port_bbs(const std::string& directory, const crowded_port_shape& shape);
// The same configuration with the history and the numbers as data
// (STORICO storico.html, DATI settimana.json), and the weeks of `shape`
// under `directory`/log.
bool write_year_bbs(const std::string& directory, const year_log_shape& shape);
bool write_forwarding_week_bbs(const std::string& directory, const forwarding_week_shape& shape);

// Writes `path`: `records` 14-byte connection records in time order, a few
// a minute over the years before 2020.
bool write_statis(const std::string& path, int64_t records, uint64_t seed);

// The same connections as a 32-bit FBB 7 writes them: the port in byte 6,
// the channel in byte 7, and each record when its connection ends, so in
// order of disconnection: a connection that runs past the end of a month
// comes after records of the next.
bool write_fbb7_statis(const std::string& path, int64_t records, uint64_t seed);

}  // namespace bench
