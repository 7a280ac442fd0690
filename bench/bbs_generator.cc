/*
 * Writes made-up BBS directories (a configuration and one or more logs) and files of connection
 * records, as input for a benchmark. The log writers build callsigns, file paths and program
 * names, create the directories, write the configuration, and then send log lines through a
 * log_writer, which stamps the time and picks the output file. One seeded random source is passed
 * along by reference, so adding, removing or moving a draw changes what is generated after it.
 * Write errors are not reported where they happen: they stay in the stream and come out in the
 * bool that closing returns.
 */
#include "bbs_generator.h"

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

namespace {

// splitmix64: small, fast, and the same everywhere (the distributions of
// <random> are not).
class random_source {
 public:
  explicit random_source(uint64_t seed) : state_(seed) {}
  // The state advances by an odd constant, so it takes 2^64 calls to come back to its start; the
  // shifts and multiplications only scramble the value returned, never the state itself.
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<uint64_t>(bound)); }
  // 0 to bound - 1, the small values far more often: a few stations make
  // most of the traffic, as on a real BBS.
  int skewed(int bound) {
    // Dropping 11 bits leaves 53, the precision of a double, and 9007199254740992 is 2^53, so u
    // runs from 0 to just below 1. Cubing pulls it down: u = 0.5 gives 0.125, so with a bound of
    // 20000 half of the draws fall below 2500.
    double u = static_cast<double>(next() >> 11) / 9007199254740992.0;
    int value = static_cast<int>(u * u * u * bound);
    // Rounding in the product could reach the bound itself; callers use the result as an index, so
    // it is held at bound - 1.
    return value < bound ? value : bound - 1;
  }
  // below(100) gives 0 to 99, so 0 percent never happens and 100 percent always does.
  bool chance(int percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// A file written through a large buffer.
class text_file {
 public:
  explicit text_file(const std::string& path, const char* mode = "wb")
      : file_(std::fopen(path.c_str(), mode)) {
    // The buffer has to be set before the first write to the stream. A failed open leaves file_
    // null, which put() ignores and ok() and close() report as false.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  // Closes what close() has not closed already; an error at this point is lost, so a writer that
  // needs the result calls close() itself.
  ~text_file() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool ok() const { return file_ != nullptr && !std::ferror(file_); }
  void put(const std::string& text) {
    if (file_ != nullptr) std::fwrite(text.data(), 1, text.size(), file_);
  }
  // The error flag is read before fclose, which ends the stream, and fclose is checked as well
  // because the last buffer is flushed there. Setting file_ to null keeps the destructor from
  // closing again; a second close() returns false.
  bool close() {
    if (file_ == nullptr) return false;
    bool good = !std::ferror(file_);
    if (std::fclose(file_) != 0) good = false;
    file_ = nullptr;
    return good;
  }

 private:
  // Owned by this object. A copy would close the same stream twice, so a text_file is passed by
  // reference or held by pointer.
  std::FILE* file_;
};

// The attribute lets the compiler check the arguments against the pattern. Results are cut to 511
// characters, and an encoding error gives an empty string.
__attribute__((format(printf, 1, 2))) std::string format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  int length = std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  if (length < 0) return {};
  // vsnprintf returns the length the whole text would have had, which can exceed the buffer, hence
  // the minimum.
  return std::string(text,
                     std::min<std::size_t>(static_cast<std::size_t>(length), sizeof text - 1));
}

// The callsign of station `index`: two letters, a digit and one to three
// letters, spread over the whole space so that neighbours do not sort
// together.
std::string callsign_of(int64_t index) {
  // The multiplier shares no factor with the modulus, so different indexes below the modulus give
  // different n. Short calls use only the low part of n, yet still do not repeat below index
  // 527280. Index 0 gives AA0A and index 1 gives DD0QW.
  uint64_t n = static_cast<uint64_t>(index) * 2654435761ull % 118813760ull;  // 26^5 * 10 * 26
  std::string call;
  call += static_cast<char>('A' + n % 26);
  n /= 26;
  call += static_cast<char>('A' + n % 26);
  n /= 26;
  call += static_cast<char>('0' + n % 10);
  n /= 10;
  // The length follows the index itself, not n: indexes 0, 1, 2 get one, two and three letters,
  // then the pattern repeats.
  int suffix = 1 + static_cast<int>(index % 3);
  for (int i = 0; i < suffix; ++i) {
    call += static_cast<char>('A' + n % 26);
    n /= 26;
  }
  return call;
}

// The sizes of these tables are written as plain numbers where they are indexed, such as below(8)
// for subjects and below(6) for areas. Adding or removing an entry means changing those numbers
// too.
const char* const subjects[] = {"Antenna party", "Club meeting", "DX news",   "Sked tomorrow",
                                "Yagi for sale", "Keps",         "Re: Hello", "Contest rules"};
const char* const areas[] = {"ALL", "DX", "SALE", "LOCAL", "KEPS", "WX"};
const char* const routes[] = {"WW", "EU", "ITA", ""};
const char* const extensions[] = {".ZIP", ".TXT", ".BIN", ".LZH", ".7PL", ".GIF", ""};
const char* const directories[] = {"C:\\FBB\\YAPP\\", "YAPP\\", "/var/ax25/fbb/yapp/", "",
                                   "C:\\FBB\\DOCS\\", "docs/"};
const char* const file_words[] = {"KEPS", "README", "ANTENNA", "PROP",   "SATNEWS", "QSL",
                                  "BULL", "MAP",    "MODEM",   "DRIVER", "BAYCOM",  "NOTES"};

// Name i is word i % 12 followed by i / 12, so 13 gives README1. Directory and extension are drawn
// for each path, including those replaced below, so the special cases do not shift the random
// sequence.
std::vector<std::string> make_file_paths(int files, random_source& random) {
  std::vector<std::string> paths;
  for (int i = 0; i < files; ++i) {
    std::string name = format("%s%d", file_words[i % 12], i / 12);
    // Cutting can make base names repeat: number 122 is ANTENNA10 and becomes ANTENNA1, the name
    // of number 14.
    if (name.size() > 8) name.resize(8);
    std::string path = directories[random.below(6)] + name + extensions[random.below(7)];
    if (i % 37 == 5) path = directories[0] + std::string("A.ZIP");  // too short a name
    // Comes after the short name, so a number that meets both conditions gets the long one.
    if (i % 41 == 7) path = "LONGFILENAME" + std::to_string(i) + ".TEXT";
    paths.push_back(path);
  }
  return paths;
}

std::vector<std::string> make_programs(int programs) {
  // Names of at most 8 characters, as the configuration reads them.
  static const char* const words[] = {"ECHO", "CBOOK", "QRZ", "WX", "DXCLUS", "PROP", "SAT"};
  // Number 9 gives QRZ1. The longest word has six letters, so names stay within 8 characters up to
  // 700 programs.
  std::vector<std::string> names;
  for (int i = 0; i < programs; ++i) names.push_back(format("%s%d", words[i % 7], i / 7));
  return names;
}

// Days counted from 1 January 1970, and the Gregorian dates of them.
int64_t day_number(int64_t year, int month, int day) {
  // The year is taken to begin in March, which puts the leap day at its very end, where it does
  // not disturb the month arithmetic. 1 January 1970 counts as year 1969, day 306: 4 * 146097 +
  // 369 * 365 + 92 - 3 + 306 = 719468, and the result is 0.
  year -= month <= 2;
  // An era is 400 years, or 146097 days. Division in C++ rounds towards zero, so negative years
  // are shifted first to round down.
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  return era * 146097 + year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year -
         719468;
}

struct civil_date {
  int64_t year;
  int month, day;
};

// The inverse of day_number: the same March years and eras, taken apart from the largest unit to
// the smallest. Number 0 comes back as 1 January 1970.
civil_date date_of(int64_t number) {
  number += 719468;
  const int64_t era = (number >= 0 ? number : number - 146096) / 146097;
  const int64_t day_of_era = number - era * 146097;
  // The corrections take out the leap days passed so far, so that dividing by 365 gives the right
  // year also on the last day of a leap year.
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted + 2) / 5 + 1);
  const int month = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
  // Months are counted from March here, so January and February belong to the year before and one
  // is added back.
  return {year_of_era + era * 400 + (month <= 2), month, day};
}

// The weekly log that FBB 7 writes the lines of a day into: fbblogYY.WW, YY
// the day's year, WW the week ("%U") of the Sunday on or before it, 53 as
// 01.
std::string fbb7_log_name(int64_t number) {
  // The second modulo keeps the weekday in 0 to 6 for days before 1970 too. Day 0 has weekday 4,
  // so its Sunday is day -4, 28 December 1969.
  const int64_t sunday = number - ((number + 4) % 7 + 7) % 7;  // 1 January 1970 was a Thursday
  const civil_date date = date_of(number), first = date_of(sunday);
  const int64_t day_of_year = sunday - day_number(first.year, 1, 1);
  int week = static_cast<int>((day_of_year + 7) / 7);  // the weekday of a Sunday is 0
  if (week == 53) week = 1;
  // The year is that of the day but the week that of its Sunday, so a week across New Year is
  // split over two names: 31 December 1969 goes to fbblog69.52 and 1 January 1970 to fbblog70.52.
  return format("fbblog%02d.%02d", static_cast<int>(date.year % 100), week);
}

// The files of a run of days as FBB 7 writes them: each line into the file
// of its day, a file started afresh the first time and appended to after,
// and each dated at the end by the day of its last line (at noon UTC, the
// same date in every zone of the day).
class fbb7_log_files {
 public:
  explicit fbb7_log_files(std::string log_dir) : dir_(std::move(log_dir)) {}
  // The reference returned holds until a call for a day with another file name, which closes and
  // replaces the object.
  text_file& of(int64_t number) {
    // Consecutive lines mostly share a day, so the name is worked out only when the day changes,
    // and the file is replaced only when the name changes as well.
    if (file_ == nullptr || number != day_) {
      day_ = number;
      const std::string name = fbb7_log_name(number);
      if (file_ == nullptr || name != name_) {
        // close() stands left of && so that it runs even after an earlier failure. The same order
        // is used wherever ok_ is updated; once false, it stays false.
        if (file_ != nullptr) ok_ = file_->close() && ok_;
        name_ = name;
        // A name can return in a long run: 1 January 2017 and 31 December 2017 are both Sundays,
        // the second in week 53 written as 01, so both go to fbblog17.01. Opening with "wb" again
        // would wipe out January.
        const bool started = last_day_.count(name) > 0;
        file_ = std::make_unique<text_file>(dir_ + "/" + name, started ? "ab" : "wb");
        ok_ = file_->ok() && ok_;
      }
      last_day_[name_] = number;
    }
    return *file_;
  }
  bool close() {
    if (file_ != nullptr) ok_ = file_->close() && ok_;
    file_.reset();
    // The dates are set after the last file is closed, because flushing the buffer would otherwise
    // move the modification time to the present.
    for (const auto& [name, number] : last_day_) {
      struct utimbuf times;
      times.actime = times.modtime = static_cast<std::time_t>(number * 86400 + 43200);
      ok_ = ::utime((dir_ + "/" + name).c_str(), &times) == 0 && ok_;
    }
    return ok_;
  }

 private:
  std::string dir_, name_;
  std::unique_ptr<text_file> file_;
  int64_t day_ = 0;
  std::map<std::string, int64_t> last_day_;
  bool ok_ = true;
};

// One line of the log: "mmddhhmmss" and the channel, then the code and the
// rest, with the CR LF line ends the BBS writes.
struct log_writer {
  text_file* out;                    // the file of every line, or null:
  fbb7_log_files* files = nullptr;   // the file of each line's day
  int64_t sunday = -1;               // the day of the week's Sunday; -1: 15 December
  int64_t lines = 0;
  int month = 12, day = 15, hour = 0, minute = 0;
  // Set by at() only when sunday is 0 or more. line() picks the day's file from it, so a
  // log_writer with files needs a sunday, and at() must run before the first line().
  int64_t today = 0;

  // The head is twelve digits, two for each part, so a channel must stay below 100. The seconds
  // are drawn afresh, so lines of the same minute may go backwards in time. Each call counts in
  // lines, which write_week_lines uses as its clock.
  void line(int channel, const std::string& code_and_rest, random_source& random) {
    char head[16];
    std::snprintf(head, sizeof head, "%02d%02d%02d%02d%02d%02d", month, day, hour, minute,
                  random.below(60), channel);
    (files != nullptr ? files->of(today) : *out).put(head + code_and_rest + "\r\n");
    ++lines;
  }
  // The clock of the log moves on to `minute_of_week` (0 to 7 * 1440 - 1).
  void at(int64_t minute_of_week) {
    if (sunday < 0) {
      // Without a date the week runs from 15 to 21 December: minute 5040 is the 18th at 12:00.
      day = 15 + static_cast<int>(minute_of_week / 1440);
    } else {
      today = sunday + minute_of_week / 1440;
      const civil_date date = date_of(today);
      month = date.month;
      day = date.day;
    }
    hour = static_cast<int>(minute_of_week / 60 % 24);
    minute = static_cast<int>(minute_of_week % 60);
  }
};

// Port 1 is 'A', and 0 would be '@', the letter used for the sysop's keyboard.
char port_char(int port) { return static_cast<char>('@' + port); }

struct session {
  bool open = false;
  int station = 0;
  int port = 1;
  // Event lines still to come before the line that ends the session.
  int events_left = 0;
  bool forward = false;  // a neighbour BBS forwarding mail
};

// Five digits, 10000 to 99999, drawn independently: a message that is read or killed need not have
// appeared before, and numbers may repeat.
std::string message_number(random_source& random) {
  return std::to_string(10000 + random.below(90000));
}

// The event lines of a user's session.
std::string user_event(random_source& random, const std::vector<std::string>& calls,
                       const session& s, const std::vector<std::string>& files,
                       const std::vector<std::string>& programs) {
  const std::string& call = calls[static_cast<std::size_t>(s.station)];
  // The limits below are cumulative and tested in order, so the gap between two of them is a
  // kind's share in percent: 8 to 25 makes 18 percent reads, and the fall-through at the end adds
  // 22 more. Changing one limit changes the share of the next kind too.
  int pick = random.below(100);
  if (pick < 8) return "MLM";
  if (pick < 26) return "MR " + message_number(random);
  if (pick < 31) return "MK " + message_number(random);
  if (pick < 32) return "MA " + message_number(random);
  if (pick < 38)
    return format(
        "MS %s%c F:%s T:%s@%s [%d] S:%s", message_number(random).c_str(),
        random.chance(60) ? 'P' : 'B', call.c_str(),
        random.chance(50)
            ? areas[random.below(6)]
            : calls[static_cast<std::size_t>(random.below(static_cast<int>(calls.size())))].c_str(),
        routes[random.below(4)], 20 + random.below(6000), subjects[random.below(8)]);
  if (pick < 40)
    return format("M< %s%c F:%s T:%s@ [%d] S:%s", message_number(random).c_str(),
                  "PBA"[random.below(3)], call.c_str(), areas[random.below(6)],
                  20 + random.below(3000), subjects[random.below(8)]);
  if (pick < 42)
    return format("M> %s V:%s [%d]", message_number(random).c_str(), call.c_str(),
                  20 + random.below(3000));
  if (pick < 46) return "DDIR";
  if (pick < 48) return "DCD YAPP";
  if (pick < 50) return "DLIST";
  // Drawn for each pick of 50 or more, even when the line names no file. The list must not be
  // empty: skewed(0) returns -1, which is no index.
  const std::string& file =
      files[static_cast<std::size_t>(random.skewed(static_cast<int>(files.size())))];
  if (pick < 55) return "DGET " + file;
  if (pick < 57) return "DTYPE " + file;
  if (pick < 58) return "DBGET " + file;
  if (pick < 59) return random.chance(50) ? "DBPUT " + file : "DPUT " + file;
  if (pick < 60) return random.chance(50) ? "DXGET " + file : "DZGET " + file;
  if (pick < 61) return random.chance(50) ? "DX1K " + file : "DXPUT " + file;
  if (pick < 66) return "YD " + file;
  if (pick < 68) return "YU " + file;
  if (pick < 69) return "YW";
  if (pick < 74) {
    // Most uses are of configured programs; a few are not, one has no name.
    int which = random.below(static_cast<int>(programs.size()) + 3);
    // With five programs, which runs from 0 to 7: 0 to 4 are configured names, 5 is the empty one,
    // and 6 and 7 give OTHER6 and OTHER7.
    std::string name =
        which < static_cast<int>(programs.size())    ? programs[static_cast<std::size_t>(which)]
        : which == static_cast<int>(programs.size()) ? std::string("")
                                                     : "OTHER" + std::to_string(which);
    // Setting bit 0x20 turns a capital letter into lower case. The draw comes before the test for
    // an empty name, so it is made either way.
    if (random.chance(10) && !name.empty()) name[0] = static_cast<char>(name[0] | 0x20);
    return "DX PG\\" + name + " " + call + " " + std::to_string(random.below(100));
  }
  if (pick < 76) return format("SC %s %s", message_number(random).c_str(), call.c_str());
  if (pick < 78) return "MSYS OK";
  return "MR " + message_number(random);
}

// The event lines of a neighbour BBS forwarding mail.
std::string forward_event(random_source& random, const std::vector<std::string>& calls,
                          const session& s) {
  const std::string& call = calls[static_cast<std::size_t>(s.station)];
  // The other station is drawn evenly from the whole list, unlike the skewed choice of who
  // connects, and may be the neighbour itself.
  const std::string& other =
      calls[static_cast<std::size_t>(random.below(static_cast<int>(calls.size())))];
  int pick = random.below(100);
  // Drawn for each event, also for those whose line carries no size.
  int size = 20 + random.below(12000);
  // The letter B stands twice among the four, so half of these messages get it and P and A a
  // quarter each.
  if (pick < 35)
    return format("MW %s%c F:%s T:%s@%s [%d] S:%s", message_number(random).c_str(),
                  "BPBA"[random.below(4)], other.c_str(), areas[random.below(6)],
                  routes[random.below(4)], size, subjects[random.below(8)]);
  if (pick < 45)
    return format("MX %s%c F:%s T:%s@ [%d] S:%s", message_number(random).c_str(),
                  "BP"[random.below(2)], other.c_str(), call.c_str(), size,
                  subjects[random.below(8)]);
  if (pick < 70)
    return format("M> %s V:%s [%d]", message_number(random).c_str(), call.c_str(), size);
  if (pick < 80)
    return format("MF %s V:%s [%d]", message_number(random).c_str(), call.c_str(), size);
  if (pick < 90)
    return format("MN B:%s_%s V:%s", message_number(random).c_str(), other.c_str(), call.c_str());
  if (pick < 94) return "MJ " + message_number(random);
  if (pick < 97) return "MH " + message_number(random);
  // A size the log does not give: the random size of the configuration.
  return format("MW %sB F:%s T:ALL@WW S:%s", message_number(random).c_str(), other.c_str(),
                subjects[random.below(8)]);
}

bool make_directory(const std::string& path) {
  // An existing directory counts as success, so a benchmark can be written over an earlier one.
  // Just one level is created, which is why callers make the directory before its log
  // subdirectory.
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool write_config(const std::string& directory, const std::vector<std::string>& calls,
                  const std::vector<std::string>& programs, const std::string& limits,
                  const std::string& more_directives = {}) {
  // The open is not checked here: with a null file the puts do nothing and close() returns false
  // at the end.
  text_file cfg(directory + "/MORVEK.CFG");
  cfg.put("# The BBS of the benchmark.\n");
  cfg.put("QA1BBS 10 NO 2000\n");
  cfg.put("log/\n");
  cfg.put("MAIL.IN\n");
  cfg.put("VHF-1k2 UHF-9k6 HF-300 Telnet-A Telnet-B AXIP Pactor Link-1 Link-2\n");
  cfg.put("REPORT.TXT\n");
  std::string names;
  for (const std::string& program : programs) names += program + " ";
  cfg.put(names + "\n");
  cfg.put(calls[0] + " " + calls[1] + "\n");  // the sysop's own calls
  cfg.put(limits + "\n");
  cfg.put("-STOP-\n");
  cfg.put("1 ALL    COMPLETO Rapporto $G di $C del $D\n");
  cfg.put("0 ALL    COMPLETO Rapporto $G (breve) di $C del $D\n");
  // The web pages: the whole week, and the page of a forwarding neighbour.
  cfg.put("1 ALL    PAGINA settimana.html\n");
  cfg.put(format("0 %-6s PAGINA stazione.html\n", calls[2].c_str()));
  // Stations 2 to 11 get a partial report and 12 to 21 a VERIFICA line. The index i + 10 reaches
  // 21, so calls must hold at least 22 entries.
  for (int i = 2; i < 12 && i < static_cast<int>(calls.size()); ++i) {
    cfg.put(format("1 %-6s PARZIALE Statistiche $T di $C del $D\n",
                   calls[static_cast<std::size_t>(i)].c_str()));
    cfg.put(format("1 %-6s VERIFICA\n", calls[static_cast<std::size_t>(i + 10)].c_str()));
  }
  // Added as it stands after the generated directives, so the text must bring its own line ends.
  cfg.put(more_directives);
  return cfg.close();
}

// A station's number is its place in this list. The first places have roles: 0 and 1 are the
// sysop's calls, and write_week_lines takes its neighbours from 2 to 13.
std::vector<std::string> make_calls(int stations) {
  std::vector<std::string> calls;
  calls.reserve(static_cast<std::size_t>(stations));
  for (int i = 0; i < stations; ++i) calls.push_back(callsign_of(i));
  return calls;
}

// The lines of a week of `shape` through `log`.
void write_week_lines(log_writer& log, const week_log_shape& shape, random_source& random,
                      const std::vector<std::string>& calls, const std::vector<std::string>& files,
                      const std::vector<std::string>& programs) {
  const int neighbours = 12;  // BBSs that forward mail, among the first stations
  std::vector<session> channels(51);
  const int64_t week_minutes = 7 * 1440;
  log.at(0);
  log.line(0, "SI *** BBS Initialize", random);
  log.line(0, "SA *** BBS Online (7.0.11)", random);
  // Tested once a turn, and a restart or a keyboard visit writes three lines, so the log can end
  // up to two lines over shape.lines. Sessions still open then get no closing line.
  while (log.lines < shape.lines) {
    // Time follows the number of lines written, so the log fills the week evenly and never goes
    // back a minute. As lines is below shape.lines here, the minute stays under 10080.
    log.at(log.lines * week_minutes / shape.lines);
    // The channels are not cleared, so sessions that were open carry on after the restart without
    // connecting again.
    if (random.below(20000) == 0) {  // a restart now and then
      log.line(0, "SQ *** BBS Quit   (7.0.11)", random);
      log.line(0, "SI *** BBS Initialize", random);
      log.line(0, "SA *** BBS Online (7.0.11)", random);
      continue;
    }
    int channel = 1 + random.below(30);
    session& s = channels[static_cast<std::size_t>(channel)];
    if (!s.open) {
      if (random.below(200) == 0) {  // the sysop on the keyboard
        log.line(0, "C@ " + calls[0], random);
        log.line(0, "MR " + message_number(random), random);
        log.line(0, "MK " + message_number(random), random);
        continue;
      }
      s.open = true;
      s.forward = random.below(25) == 0;
      s.station = s.forward ? 2 + random.below(neighbours) : random.skewed(shape.stations);
      // A station mostly uses its own port; some now and then another.
      s.port = 1 + (s.station % shape.ports);
      // The new draw may give the usual port again, so a little under 8 percent really change.
      // shape.ports must be at least 1.
      if (random.chance(8)) s.port = 1 + random.below(shape.ports);
      s.events_left = s.forward ? 10 + random.below(60) : 1 + random.below(25);
      // A copy, so that the lower case letter below does not alter the shared list.
      std::string call = calls[static_cast<std::size_t>(s.station)];
      if (random.below(100) == 0)
        call[0] = static_cast<char>(call[0] | 0x20);  // typed in lower case
      log.line(channel,
               std::string("C") + port_char(s.port) + " " + call + "-" +
                   std::to_string(random.below(16)),
               random);
      continue;
    }
    // Tested before it is lowered: a session given 3 writes three events on its next three turns
    // and its closing line on the fourth. Channels are drawn at random each turn, so the sessions
    // interleave in the log.
    if (s.events_left-- <= 0) {
      log.line(channel, std::string("X") + port_char(s.port), random);
      s.open = false;
      continue;
    }
    log.line(
        channel,
        s.forward ? forward_event(random, calls, s) : user_event(random, calls, s, files, programs),
        random);
  }
}

}  // namespace

bool write_week_bbs(const std::string& directory, const week_log_shape& shape) {
  random_source random(shape.seed);
  const std::vector<std::string> calls = make_calls(shape.stations);
  // The paths take their draws before the log does, so changing shape.files changes the log's
  // random sequence as well.
  const std::vector<std::string> files = make_file_paths(shape.files, random);
  const std::vector<std::string> programs = make_programs(shape.programs);
  // Per-station logs for the busiest stations only.
  if (!make_directory(directory) || !make_directory(directory + "/log") ||
      !write_config(directory, calls, programs, "0 FILE 400 120 120 60 60",
                    "1 ALL    STORICO storico.html\n1 ALL    DATI settimana.json\n"))
    return false;

  text_file out(directory + "/log/MORVEK.51");
  // sunday keeps its default of -1, so the lines carry the fixed December week.
  log_writer log{&out};
  write_week_lines(log, shape, random, calls, files, programs);
  return out.close();
}

bool write_year_bbs(const std::string& directory, const year_log_shape& shape) {
  random_source random(shape.week.seed);
  const std::vector<std::string> calls = make_calls(shape.week.stations);
  const std::vector<std::string> files = make_file_paths(shape.week.files, random);
  const std::vector<std::string> programs = make_programs(shape.week.programs);
  if (!make_directory(directory) || !make_directory(directory + "/log") ||
      !write_config(directory, calls, programs, "0 FILE 400 120 120 60 60",
                    "1 ALL    STORICO storico.html\n1 ALL    DATI settimana.json\n"))
    return false;
  fbb7_log_files out(directory + "/log");
  // The date is a number in the form yyyymmdd: 20170101 splits into 2017, 1 and 1.
  const int64_t first = day_number(shape.first_sunday / 10000,
                                   static_cast<int>(shape.first_sunday / 100 % 100),
                                   static_cast<int>(shape.first_sunday % 100));
  // Day 3, 4 January 1970, is the first Sunday that can be used: log_writer takes a negative day
  // to mean that no date was given. The configuration is already on disk when this returns false.
  if (((first + 4) % 7 + 7) % 7 != 0) return false;  // not a Sunday
  for (int week = 0; week < shape.weeks; ++week) {
    // A new log_writer starts each week with its line count and clock at zero, while the random
    // source runs on, so the weeks differ.
    log_writer log{nullptr, &out, first + 7 * week};
    write_week_lines(log, shape.week, random, calls, files, programs);
  }
  // Needed for more than the last flush: the files get their dates here.
  return out.close();
}

bool write_crowded_port_bbs(const std::string& directory, const crowded_port_shape& shape) {
  random_source random(shape.seed);
  const std::vector<std::string> calls = make_calls(shape.stations);
  const std::vector<std::string> files = make_file_paths(40, random);
  const std::vector<std::string> programs = make_programs(5);
  if (!make_directory(directory) || !make_directory(directory + "/log") ||
      !write_config(directory, calls, programs, "0 FILE 400 120 120 60 60",
                    "1 ALL    STORICO storico.html\n1 ALL    DATI settimana.json\n"))
    return false;

  text_file out(directory + "/log/MORVEK.51");
  log_writer log{&out};
  log.at(0);
  log.line(0, "SI *** BBS Initialize", random);
  // Every station connects at least once, in an order of their own; a
  // tenth of them forward or read mail as well, so the port's forward
  // statistics are long too.
  const int64_t rounds = shape.stations + shape.stations / 2;
  const int64_t week_minutes = 7 * 1440;
  for (int64_t i = 0; i < rounds; ++i) {
    log.at(i * week_minutes / rounds);
    // 7919 is prime, so unless the number of stations is a multiple of it, the first rounds visit
    // each station exactly once in a scattered order: with 1000 stations 0, 919, 838 and so on.
    // The remaining third of the rounds draws stations at random.
    int station = i < shape.stations ? static_cast<int>(i * 7919 % shape.stations)
                                     : random.below(shape.stations);
    const std::string& call = calls[static_cast<std::size_t>(station)];
    int channel = 1 + random.below(40);
    log.line(channel, "CA " + call + "-0", random);
    // The event functions read just the station from it; the connect and disconnect lines are
    // written directly here, on port A.
    session s{true, station, 1, 0, false};
    if (random.chance(10)) log.line(channel, forward_event(random, calls, s), random);
    if (random.chance(20)) log.line(channel, user_event(random, calls, s, files, programs), random);
    log.line(channel, "XA", random);
  }
  return out.close();
}

bool write_forwarding_week_bbs(const std::string& directory, const forwarding_week_shape& shape) {
  random_source random(shape.seed);
  const std::vector<std::string> calls = make_calls(shape.stations);
  const std::vector<std::string> files = make_file_paths(40, random);
  const std::vector<std::string> programs = make_programs(5);
  if (!make_directory(directory) || !make_directory(directory + "/log") ||
      !write_config(directory, calls, programs, "0 FILE 400 120 120 60 60",
                    "1 ALL    STORICO storico.html\n1 ALL    DATI settimana.json\n"))
    return false;

  text_file out(directory + "/log/MORVEK.51");
  log_writer log{&out};
  log.at(0);
  log.line(0, "SI *** BBS Initialize", random);
  // Each station on its own ports, each visit a forwarding session of a few
  // messages, the visits spread over the week.
  std::vector<std::pair<int, int>> visits;  // station, port
  for (int station = 0; station < shape.stations; ++station) {
    // Odd stations get one port more than even ones, so the counts differ between neighbours. With
    // two ports per station and nine ports, station 3 visits ports 4, 6 and 8.
    const int count = shape.ports_per_station + station % 2;
    for (int k = 0; k < count && k < shape.ports; ++k)
      visits.emplace_back(station, 1 + (station + k * 2) % shape.ports);
  }
  const int64_t week_minutes = 7 * 1440;
  for (std::size_t i = 0; i < visits.size(); ++i) {
    // The visits lie grouped by station, so a station's sessions follow each other closely and the
    // week runs through the stations in order.
    log.at(static_cast<int64_t>(i) * week_minutes / static_cast<int64_t>(visits.size()));
    const int channel = 1 + random.below(40);
    session s{true, visits[i].first, visits[i].second, 0, true};
    const std::string& call = calls[static_cast<std::size_t>(s.station)];
    log.line(channel, std::string("C") + port_char(s.port) + " " + call + "-0", random);
    // The draw is made once, when the loop starts, and gives two to five messages.
    for (int e = 2 + random.below(4); e > 0; --e)
      log.line(channel, forward_event(random, calls, s), random);
    log.line(channel, std::string("X") + port_char(s.port), random);
  }
  return out.close();
}

namespace {

// One connection of STATIS.DAT: from 1 January 2010, about one every four
// minutes, a decade of a busy BBS in a million records.
struct statis_session {
  // Points into the list held by the statis_sessions object that made it, which must outlive the
  // session.
  const std::string* call;
  int64_t time;
  int channel;  // 0-7
  int port;     // 1-9
  uint16_t duration;
};

class statis_sessions {
 public:
  explicit statis_sessions(uint64_t seed) : random_(seed), calls_(make_calls(20000)) {}
  statis_session next() {
    // Steps of 1 to 480 seconds, so start times strictly increase.
    time_ += 1 + random_.below(480);
    statis_session s;
    s.call = &calls_[static_cast<std::size_t>(random_.skewed(20000))];
    s.time = time_;
    s.channel = random_.below(8);
    s.port = 1 + random_.below(9);
    // At most 7199, which fits the 16 bits of the record.
    s.duration = static_cast<uint16_t>(random_.below(7200));
    return s;
  }

 private:
  random_source random_;
  std::vector<std::string> calls_;
  int64_t time_ = 1262304000;
};

// Bytes 8 to 13: the 32-bit time and the duration.
void put_time_and_duration(const statis_session& s, unsigned char* record) {
  // Written byte by byte, lowest first, so the file is the same whatever the byte order of the
  // machine: 1262304000 is 4B3D3B00 in hexadecimal and is stored as 00 3B 3D 4B.
  uint32_t t = static_cast<uint32_t>(s.time);
  for (int b = 0; b < 4; ++b) record[8 + b] = static_cast<unsigned char>(t >> (8 * b));
  record[12] = static_cast<unsigned char>(s.duration);
  record[13] = static_cast<unsigned char>(s.duration >> 8);
}

std::FILE* open_statis(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  return file;
}

// Takes a file that did open. It is closed even after a write error, and the flag is read first
// because the stream is gone afterwards.
bool close_statis(std::FILE* file) {
  bool good = !std::ferror(file);
  if (std::fclose(file) != 0) good = false;
  return good;
}

}  // namespace

bool write_statis(const std::string& path, int64_t records, uint64_t seed) {
  std::FILE* file = open_statis(path);
  if (file == nullptr) return false;
  statis_sessions sessions(seed);
  for (int64_t i = 0; i < records; ++i) {
    const statis_session s = sessions.next();
    // Cleared for each record, so a callsign shorter than its field is followed by zero bytes.
    unsigned char record[14] = {};
    for (std::size_t c = 0; c < s.call->size() && c < 7; ++c)
      record[c] = static_cast<unsigned char>((*s.call)[c]);
    // Channel in the upper three bits, port in the lower five: channel 3 on port 2 gives 96 + 2 =
    // 98. A channel above 7 or a port above 31 would spoil the byte.
    record[7] = static_cast<unsigned char>(s.channel << 5 | s.port);
    put_time_and_duration(s, record);
    // The result is not looked at here; a failed write sets the stream's error flag, which
    // close_statis reads.
    std::fwrite(record, 1, sizeof record, file);
  }
  return close_statis(file);
}

bool write_fbb7_statis(const std::string& path, int64_t records, uint64_t seed) {
  statis_sessions sessions(seed);
  std::vector<statis_session> all;
  // The whole set is held in memory, since the order of writing is known only after the last
  // session has been made.
  all.reserve(static_cast<std::size_t>(records));
  for (int64_t i = 0; i < records; ++i) all.push_back(sessions.next());
  // A record is written when its connection ends.
  std::stable_sort(all.begin(), all.end(), [](const statis_session& a, const statis_session& b) {
    // A start at 90 lasting 100 ends at 190 and comes after a start at 100 lasting 50, so start
    // times in the file are not ascending. The stable sort keeps the starting order for equal
    // ends.
    return a.time + a.duration < b.time + b.duration;
  });
  std::FILE* file = open_statis(path);
  if (file == nullptr) return false;
  for (const statis_session& s : all) {
    unsigned char record[14] = {};
    // Six bytes here, not seven as in write_statis, because byte 6 holds the port and byte 7 the
    // channel alone.
    for (std::size_t c = 0; c < s.call->size() && c < 6; ++c)
      record[c] = static_cast<unsigned char>((*s.call)[c]);
    record[6] = static_cast<unsigned char>(s.port - 1);   // 0 for port A
    record[7] = static_cast<unsigned char>(s.channel);    // the log's channel minus 1
    put_time_and_duration(s, record);
    std::fwrite(record, 1, sizeof record, file);
  }
  return close_statis(file);
}

}  // namespace bench
