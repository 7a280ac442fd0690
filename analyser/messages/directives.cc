#include "messages/directives.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "config_file.h"
#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/output_file.h"
#include "edge/text_format.h"
#include "edge/work_thread.h"
#include "detail/week_data.h"
#include "errors.h"
#include "history/history_page.h"
#include "history/week_history.h"
#include "messages/message_id.h"
#include "messages/user_message.h"
#include "page/html_page.h"
#include "settings_file.h"
#include "tables/pg_usage.h"

namespace morvek {

void append_report_lines(std::string& out, std::string_view report, bool show_marked) {
  // The next CR, looked for again only once it is passed.
  const char* next_cr = nullptr;
  bool cr_known = false;
  while (!report.empty()) {
    // The lines before the first that holds a CR, or (unless `show_marked`)
    // a byte 0xFF, are copied as they are, in one piece: the copy changes
    // only such lines. The report of a port of half a million stations
    // went into the import file line by line, twice, at the end of the run.
    if (!cr_known || (next_cr != nullptr && next_cr < report.data())) {
      next_cr = static_cast<const char*>(std::memchr(report.data(), '\r', report.size()));
      cr_known = true;
    }
    const char* first = next_cr;
    if (!show_marked) {
      const std::size_t before =
          first != nullptr ? static_cast<std::size_t>(first - report.data()) : report.size();
      if (const void* marked = std::memchr(report.data(), '\xff', before))
        first = static_cast<const char*>(marked);
    }
    std::size_t plain = report.size();
    if (first != nullptr) {
      const std::string_view head = report.substr(0, static_cast<std::size_t>(first - report.data()));
      const std::string_view::size_type last_end = head.rfind('\n');
      plain = last_end == std::string_view::npos ? 0 : last_end + 1;
    }
    out.append(report.data(), plain);
    report.remove_prefix(plain);
    if (report.empty()) return;
    // That line: without a CR before its end, left out when marked.
    std::string_view::size_type end = report.find('\n');
    bool ended = end != std::string_view::npos;
    std::string_view line = report.substr(0, ended ? end : report.size());
    report.remove_prefix(ended ? end + 1 : report.size());
    if (ended && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!show_marked && !line.empty() && line.front() == '\xff') continue;
    out.append(line);
    if (ended) out += '\n';
  }
}

using edge::append_file;
using edge::appendf;
using edge::clock_source;
using edge::equal_ignoring_case;
using edge::new_empty_file;
using edge::strprintf;
using edge::write_status;

namespace {

// The configuration lines before the directives: the settings, ending with
// -STOP-.
constexpr int settings_lines = 9;

bool over_limits(const user_record& record, const settings& config) {
  return record.read_count > config.read_limit ||
         record.written_count > config.written_limit ||
         record.killed_count > config.killed_limit ||
         record.yapp_downloads > config.yapp_down_limit ||
         record.yapp_uploads > config.yapp_up_limit;
}

// A callsign field without the blanks that fill it to six characters. The
// field holds letters, digits and blanks only, so the name stays in the
// working directory.
std::string call_file_name(std::string_view callsign) {
  std::string::size_type end = callsign.find_last_not_of(' ');
  return std::string(callsign.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

[[noreturn]] void directive_error(const settings& config, int file_line, const std::string& what) {
  throw fatal_error(
      strprintf("\nERRORE: alla linea %d\nI parametri necessari sono:\nVedi log 0 / 1, nominativo, "
                "tipo log  titolo log\nes: 1 qz9zzz  completo  log bbs qz9zzz\n\x07",
                file_line),
      strprintf("%s, line %d: %s", config.config_path.c_str(), file_line, what.c_str()));
}

[[noreturn]] void cannot_open(const std::string& path, const std::string& failure) {
  throw fatal_error(strprintf("\nErrore non riesco ad aprire %s", path.c_str()), failure);
}

// The whole report as it stands now: the copy never reads what the copy
// itself appends, even when the import file is the report file. False when
// the file cannot be opened or read to its end; `failure` then says why.
bool read_whole_file(const std::string& path, std::string& text, std::string& failure) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    failure = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got;
  errno = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, got);
  if (std::ferror(file.get()) == 0) return true;
  failure = "reading " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
  return false;
}


// Reads `path` from its start in pieces of up to 64 KiB, `length` bytes at
// most (all when negative), each piece to `take`. False when the file
// cannot be opened or read to that length; `failure` then says why, as
// read_whole_file would.
template <typename Take>
bool read_in_pieces(const std::string& path, int64_t length, std::string& failure, Take take) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    failure = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<char> buffer(65536);
  int64_t left = length;
  errno = 0;
  while (length < 0 || left > 0) {
    const std::size_t wanted =
        length < 0 || left > static_cast<int64_t>(buffer.size()) ? buffer.size()
                                                                 : static_cast<std::size_t>(left);
    const std::size_t got = std::fread(buffer.data(), 1, wanted, file.get());
    if (got == 0) break;
    take(std::string_view(buffer.data(), got));
    left -= static_cast<int64_t>(got);
  }
  if (std::ferror(file.get()) != 0) {
    failure = "reading " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  if (length >= 0 && left > 0) {
    failure = "reading " + path + ": the file is shorter than when its copy was asked for";
    return false;
  }
  return true;
}

// The messages of a run, made as they are posted: the texts made at the
// turn of their directive line, and between them the copies of the report
// that COMPLETO lines ask for, read from the report file in pieces while
// they are written, of the length the file had at the line's turn. So a
// report of hundreds of thousands of stations is never held in memory once
// or twice over; a line whose copy cannot wait (a later line writes the
// report file, or the import file is the report file) puts its copy among
// the texts.
class run_messages final : public edge::text_source {
 public:
  explicit run_messages(std::string report_file) : report_file_(std::move(report_file)) {}

  void add_text(std::string_view text) {
    if (pieces_.empty() || pieces_.back().copy_length >= 0) pieces_.emplace_back();
    pieces_.back().text.append(text);
  }
  void add_report_copy(int64_t length, bool show_marked) {
    pieces_.emplace_back();
    pieces_.back().copy_length = length;
    pieces_.back().show_marked = show_marked;
  }

  bool empty() const override {
    for (const piece& p : pieces_)
      if (!p.text.empty() || p.copy_length > 0) return false;
    return true;
  }

  bool write_to(const std::function<bool(std::string_view)>& put,
                std::string& failure) const override {
    report_failed_ = false;
    for (const piece& p : pieces_) {
      if (p.copy_length < 0) {
        if (!put(p.text)) return true;
        continue;
      }
      // The lines whole: a line may end in a later piece of the file than
      // it begins in.
      std::string pending, lines;
      bool stopped = false;
      const bool read = read_in_pieces(report_file_, p.copy_length, failure, [&](std::string_view bytes) {
        if (stopped) return;
        pending.append(bytes);
        const std::string::size_type last = pending.rfind('\n');
        if (last == std::string::npos) return;
        append_report_lines(lines, std::string_view(pending).substr(0, last + 1), p.show_marked);
        pending.erase(0, last + 1);
        if (lines.size() >= 65536) {
          stopped = !put(lines);
          lines.clear();
        }
      });
      if (!read) {
        report_failed_ = true;
        return false;
      }
      if (stopped) return true;
      append_report_lines(lines, pending, p.show_marked);
      if (!put(lines)) return true;
    }
    return true;
  }

  // Whether the last write_to failed on the report file rather than on the
  // file written.
  bool report_failed() const { return report_failed_; }
  const std::string& report_file() const { return report_file_; }

 private:
  struct piece {
    std::string text;
    int64_t copy_length = -1;  // a copy of the report when 0 or more
    bool show_marked = false;
  };
  std::string report_file_;
  std::vector<piece> pieces_;
  mutable bool report_failed_ = false;
};

// What a directive line does.
enum class directive_kind {
  bulletin,      // the report to the BBS (COMPLETO)
  personal,      // a station's statistics to the station (PARZIALE)
  station_log,   // a station's statistics into CALL.LOG (VERIFICA)
  file_at_path,  // a file at the path given in place of the title (PAGINA, STORICO, DATI)
};

// What the callsign field of a directive names.
enum class call_role {
  addressee,       // whoever the bulletin is for
  station,         // a station of the tables
  station_or_all,  // ALL, in any case, or a station
  everyone,        // the whole BBS: ALL, the only callsign that makes sense
};

struct directive;
struct directive_run;

struct directive_type {
  const char* word;  // compared ignoring case
  directive_kind kind;
  call_role call;
  // What the error says when the title is missing; null when none is needed.
  const char* without_title;
  // file_at_path: what the file is called in a warning, and its text.
  const char* file_noun;
  std::string (*file_text)(directive_run&, const directive&);
  // file_at_path, for a text too large to be held whole: what comes before
  // it (what may fail or warn before the file is made, as for the others),
  // then the text made in pieces into `out`, each handed to `drain` once
  // `out` holds `piece` bytes or more; null for the others.
  void (*file_pieces)(directive_run&, const directive&, std::string& out, std::size_t piece,
                      const std::function<void(std::string&)>& drain) = nullptr;
};

struct directive {
  int file_line = 0;
  int show_flag = 0;
  std::string callsign;
  std::string type_word;
  std::string title;
  const directive_type* type = nullptr;  // null: the line does nothing
  // The warning line about a directive that can do nothing; empty for most.
  std::string doubt;
};

// The day the history ends at the latest: today.
calendar_date history_today(const run_state& state) {
  return is_valid_date(state.options.yesterday) ? add_days(state.options.yesterday, 1) : 0;
}

// The directives of a run, while they are carried out.
struct directive_run {
  run_state& state;
  const clock_source& clock;
  shared_station_index& index;
  edge::console* warnings;
  // The paths of the first history page and of the first page of the
  // report (PAGINA with ALL) of the run, which link to each other; empty
  // when there is none.
  std::string history_path, activity_path;
  std::optional<week_history> weeks;
  week_history_reader* reader = nullptr;  // the history begun before the scan; null: none
  early_outputs::impl* early = nullptr;   // what is made ahead of its turn; null: nothing

  const station_records& station(std::string_view callsign) {
    return index.find(state.tables, callsign);
  }

  // Read once, for every directive that needs it; a log that cannot be
  // read is told on standard error once.
  const week_history& history() {
    if (weeks) return *weeks;
    if (!take_early_history())
      weeks = reader != nullptr ? reader->read()
                                : read_week_history(state.config, history_today(state), clock);
    if (warnings != nullptr) {
      for (const unreadable_log& log : weeks->unreadable)
        warnings->print(strprintf(
            "morvek: warning: the history of the weeks %s %s: %s; its weeks lack %s\n",
            log.opened ? "stopped reading" : "cannot open", log.path.c_str(), log.reason.c_str(),
            log.opened ? "the rest of its lines" : "its lines"));
    }
    return *weeks;
  }
  // The history read beside the run with the data file, when it was:
  // waits for it, and throws what its reading threw.
  bool take_early_history();
};

bool names_everyone(const directive& d) {
  return equal_ignoring_case(call_file_name(d.callsign), "ALL");
}

std::string page_text(directive_run& run, const directive& d) {
  if (names_everyone(d))
    return activity_page(
        run.state, d.show_flag != 0,
        run.history_path.empty() ? std::string() : page_link(d.title, run.history_path));
  return station_page(run.state, run.station(d.callsign), d.callsign);
}

std::string history_text(directive_run& run, const directive& d) {
  return history_page(run.state.config, run.history(),
                      run.activity_path.empty() ? std::string()
                                                : page_link(d.title, run.activity_path));
}

// The period's numbers, with the rows of the weeks when the run writes
// their history too, made in pieces (a document of a few hundred bytes a
// station). The history, and its warnings, come before the file is made.
void data_pieces(directive_run& run, const directive& d, std::string& out, std::size_t piece,
                 const std::function<void(std::string&)>& drain) {
  std::vector<history_row> rows;
  if (!run.history_path.empty()) rows = run.history().rows();
  write_week_data_json(run.state, {d.show_flag != 0, run.history_path.empty() ? nullptr : &rows},
                       out, piece, drain);
}

// A file at a path whose text is made in pieces, by `make` into `out`,
// each handed to `drain` once `out` holds `piece` bytes: as write_page
// writes a whole text (replace_file: into a file beside it, put in its place
// once complete), here in pieces of 256 KiB as they are made. `file` is
// created at the first piece, and left complete for its commit().
void make_file_in_pieces(
    edge::output_file& file, const std::string& path,
    const std::function<void(std::string& out, std::size_t piece,
                             const std::function<void(std::string&)>& drain)>& make) {
  constexpr std::size_t piece = 256 * 1024;
  std::string out;
  out.reserve(piece + 4096);
  bool created = false;
  auto drain = [&](std::string& text) {
    if (!created) {
      if (!file.create(path)) throw fatal_error(write_error_message(path), file.failure());
      created = true;
    }
    file.write(text.data(), text.size());
    text.clear();
  };
  make(out, piece, drain);
  drain(out);
  if (!file.complete()) throw fatal_error(write_error_message(path), file.failure());
}

void write_file_in_pieces(directive_run& run, const directive& d) {
  edge::output_file file(0);
  make_file_in_pieces(file, d.title,
                      [&](std::string& out, std::size_t piece,
                          const std::function<void(std::string&)>& drain) {
                        d.type->file_pieces(run, d, out, piece, drain);
                      });
  if (!file.commit()) throw fatal_error(write_error_message(d.title), file.failure());
}

// The directive words. A directive that writes a file at the path that
// stands in place of its title is one more line here, with the function
// that makes the file's text: the rest (the check of its folder by /C, the
// order of the run, the failures) is the same for all of them.
const directive_type directive_types[] = {
    {"COMPLETO", directive_kind::bulletin, call_role::addressee, "needs a title", nullptr, nullptr},
    {"PARZIALE", directive_kind::personal, call_role::station, "needs a title", nullptr, nullptr},
    {"VERIFICA", directive_kind::station_log, call_role::station, nullptr, nullptr, nullptr},
    {"PAGINA", directive_kind::file_at_path, call_role::station_or_all,
     "needs the path of the page", "page", page_text},
    {"STORICO", directive_kind::file_at_path, call_role::everyone,
     "needs the path of the history page", "history page", history_text},
    {"DATI", directive_kind::file_at_path, call_role::everyone,
     "needs the path of the data file", "data file", nullptr, data_pieces},
};

const directive_type* directive_type_of(std::string_view word) {
  for (const directive_type& type : directive_types)
    if (equal_ignoring_case(word, type.word)) return &type;
  return nullptr;
}

// "COMPLETO, PARZIALE, VERIFICA, PAGINA, STORICO or DATI".
std::string directive_words() {
  std::string words;
  const std::size_t count = std::size(directive_types);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) words += i + 1 == count ? " or " : ", ";
    words += directive_types[i].word;
  }
  return words;
}

bool alphanumeric(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "%1d %6[0-9A-Za-z ] %s %[^\n]"; the number of fields read, as sscanf
// gives it. The type word and the title are as long as the line allows.
// `call_end` is where the callsign field ends in the line (-1 when it was
// not read).
int scan_directive(std::string_view line, directive& out, int& call_end) {
  std::string text(line);
  char call[7] = "";
  std::vector<char> word(text.size() + 1, '\0');
  std::vector<char> title(text.size() + 1, '\0');
  call_end = -1;
  int fields = std::sscanf(text.c_str(), "%1d %6[0-9A-Za-z ]%n %s %[^\n]", &out.show_flag, call,
                           &call_end, word.data(), title.data());
  out.callsign = call;
  out.type_word = word.data();
  out.title = title.data();
  return fields;
}

// Why a directive line that was read whole can do nothing, or less than it
// seems to say; empty when it can do its work.
std::string directive_doubt(const directive& d, std::string_view line, int call_end) {
  const std::string& field = d.callsign;
  const std::string call = call_file_name(field);
  const std::string::size_type blank = call.find(' ');
  const bool station = d.type != nullptr && (d.type->call == call_role::station ||
                                             (d.type->call == call_role::station_or_all &&
                                              !names_everyone(d)));
  if (d.type == nullptr) {
    if (blank != std::string::npos) {
      // The field took the first letters of the word: "QB3Q P" and ARZIALE.
      const std::string taken = call.substr(call.rfind(' ') + 1);
      if (directive_type_of(taken + d.type_word) != nullptr)
        return "the callsign " + call.substr(0, blank) +
               " is not filled with blanks to six characters, so the callsign field reads \"" +
               field + "\" and the directive word " + d.type_word + ": the line does nothing";
    }
    // A field of six characters that the callsign goes on after.
    if (blank == std::string::npos && call_end > 0 &&
        static_cast<std::size_t>(call_end) < line.size() && alphanumeric(line[call_end])) {
      std::size_t start = static_cast<std::size_t>(call_end) - field.size();
      std::size_t stop = start;
      while (stop < line.size() && alphanumeric(line[stop])) ++stop;
      return "the callsign " + std::string(line.substr(start, stop - start)) +
             " is longer than six characters, so the directive word reads " + d.type_word +
             ": the line does nothing";
    }
    return d.type_word + " is not a directive word (" + directive_words() +
           "): the line does nothing";
  }
  // A station directive for a callsign that no station has: a page says so,
  // the others do nothing.
  if (d.type->call == call_role::everyone && !names_everyone(d))
    return d.type_word + " is of the whole BBS, for ALL: the callsign field \"" + field +
           "\" is not looked at";
  const std::string no_station = d.type->kind == directive_kind::file_at_path
                                     ? ": no station has it"
                                     : ": no station has it, the line does nothing";
  if (blank != std::string::npos)
    return "the callsign field \"" + field + "\" holds a blank between its characters and " +
           "cannot be a callsign" + (station ? no_station : "");
  if (station && field.size() < 6)
    return "the callsign " + call + " is not filled with blanks to six characters before " +
           d.type_word + no_station;
  return {};
}

std::string warning_line(const settings& config, int file_line, const std::string& what) {
  return strprintf("morvek: warning: %s, line %d: %s\n", config.config_path.c_str(), file_line,
                   what.c_str());
}

// Every directive line of the configuration, decoded; the first bad one
// ends the run before any directive is carried out, so that a corrected
// configuration never posts a bulletin twice. (The warnings of the lines
// that can do nothing are not told then: the failure's message comes
// alone.)
std::vector<directive> read_directives(const settings& config) {
  config_file file(config.config_path);
  if (!file.is_open()) {
    throw fatal_error(
        strprintf("Spiacente non riesco ad aprire %s\x07\n", config.config_path.c_str()),
        "cannot open the configuration " + config.config_path + ": " + std::strerror(file.error()));
  }
  std::vector<directive> lines;
  std::string_view line;
  while (file.next(line)) {
    if (file.config_line() <= settings_lines) continue;
    directive d;
    d.file_line = file.file_line();
    int call_end = -1;
    if (scan_directive(line, d, call_end) < 3)
      directive_error(config, d.file_line,
                      "a directive line is a digit, a callsign, " + directive_words() +
                          ", and a title or a path");
    d.type = directive_type_of(d.type_word);
    if (d.type != nullptr && d.type->without_title != nullptr && d.title.empty())
      directive_error(config, d.file_line, d.type_word + " " + d.type->without_title);
    const std::string doubt = directive_doubt(d, line, call_end);
    if (!doubt.empty()) d.doubt = warning_line(config, d.file_line, doubt);
    lines.push_back(std::move(d));
  }
  // A configuration read only in part would leave directives out.
  if (file.failed()) throw config_read_error(config.config_path, file.error());
  return lines;
}

std::string message_id_of(const run_state& state, const directive& d) {
  return message_id(state.options.message_period, state.config.bbs_callsign, d.type->word,
                    d.callsign, d.show_flag, d.title);
}

// The bulletin of a COMPLETO line: its head with its id, the report as it
// stands now, less its marked lines unless the line shows them, its end.
// The report is read now, to its end, so that a file that cannot be read
// fails the line at its turn; its copy is read again as the messages are
// posted, unless `copy_now` asks for it among the texts.
void add_bulletin(directive_run& run, const directive& d, run_messages& messages, bool copy_now) {
  const settings& config = run.state.config;
  std::string head;
  appendf(head, "\n#\nS  %s < %s $%s\n%s\n", d.callsign.c_str(), config.bbs_callsign.c_str(),
          message_id_of(run.state, d).c_str(),
          expand_title(run.state, d.title, false, run.clock).c_str());
  std::string failure;
  if (copy_now) {
    std::string report;
    if (!read_whole_file(config.report_file, report, failure))
      cannot_open(config.report_file, failure);
    append_report_lines(head, report, d.show_flag != 0);
    head += "\n/EX\n#\n";
    messages.add_text(head);
    return;
  }
  int64_t length = 0;
  if (!read_in_pieces(config.report_file, -1, failure,
                      [&length](std::string_view bytes) { length += static_cast<int64_t>(bytes.size()); }))
    cannot_open(config.report_file, failure);
  messages.add_text(head);
  messages.add_report_copy(length, d.show_flag != 0);
  messages.add_text("\n/EX\n#\n");
}

// Whether the report file is read again in the same form when the
// messages are posted: a regular file that is not the import file, and
// that no directive line from `from` on writes.
bool report_waits(const settings& config, const std::vector<directive>& lines, std::size_t from) {
  const std::optional<edge::file_info> report = edge::stat_file(config.report_file);
  if (!report || !report->regular || edge::same_file(config.import_file, config.report_file))
    return false;
  for (std::size_t i = from; i < lines.size(); ++i) {
    const directive& d = lines[i];
    if (d.type == nullptr) continue;
    std::string written;
    if (d.type->kind == directive_kind::station_log) written = call_file_name(d.callsign) + ".LOG";
    if (d.type->kind == directive_kind::file_at_path) written = d.title;
    if (!written.empty() && edge::same_file(written, config.report_file)) return false;
  }
  return true;
}

// The messages of the run into the import file in one append, under one
// lock. The first message's directive decides the message of a file that
// cannot be opened, as when each was appended on its own.
void post_messages(const settings& config, const run_messages& messages, directive_kind first,
                   const import_lock_context& import_lock) {
  std::string failure;
  switch (append_import_file(config.import_file, messages, new_empty_file::keep, import_lock,
                             &failure)) {
    case write_status::ok:
      return;
    case write_status::open_failed:
      if (first == directive_kind::bulletin) cannot_open(config.import_file, failure);
      throw fatal_error(write_error_message(config.import_file), failure);
    case write_status::write_failed:
      // The report changed under the run since its COMPLETO line: as when
      // it could not be read then.
      if (messages.report_failed()) cannot_open(messages.report_file(), failure);
      throw fatal_error(write_error_message(config.import_file), failure);
  }
}

}  // namespace

namespace {

// The paths of the first history page and of the first page of every
// station among `lines`, which link to each other; empty when there is
// none.
void linked_paths(const std::vector<directive>& lines, std::string& history_path,
                  std::string& activity_path) {
  for (const directive& d : lines) {
    if (d.type == nullptr || d.type->kind != directive_kind::file_at_path) continue;
    if (d.type->file_text == history_text && history_path.empty()) history_path = d.title;
    if (d.type->file_text == page_text && names_everyone(d) && activity_path.empty())
      activity_path = d.title;
  }
}

bool same_line(const directive& a, const directive& b) {
  return a.file_line == b.file_line && a.show_flag == b.show_flag && a.callsign == b.callsign &&
         a.type_word == b.type_word && a.title == b.title;
}

// An output made ahead of its directive's turn: its file, complete and
// waiting for its rename, or what its making threw.
struct early_file {
  directive line;
  // The path's file when the making began: at the turn, another one (the
  // report, an earlier directive wrote there) means the file is made again
  // then, as it was before, so that the last write wins.
  edge::output_target before;
  edge::output_file file{0};
  std::exception_ptr failure;
  bool started = false;
  edge::background_job job;  // last, so that it ends before the file goes
};

}  // namespace

// The page of every station (the first PAGINA line for ALL) and the data
// file (the first DATI line), with the history of the weeks when it wants
// it, made on threads of their own while the report and the directives
// before them are written. What they read of the run (the tables, the
// totals, the settings but the two that the per-user logs change) no
// longer changes once the scan is over;
// what the report and the directives change (the writers' state, the
// callsigns written, the box characters and the log mode) they do not read.
struct early_outputs::impl {
  run_state& state;
  const clock_source& clock;
  week_history_reader* reader;
  std::string history_path, activity_path;
  // The history, for the data file when it wants it: read once, by the
  // first to want it (the history page at its turn, or the data file when
  // its document comes to the history, its last member), the other waiting
  // for it. The history page takes `weeks`; the data file reads the rows.
  bool data_with_history = false;
  std::mutex history_mutex;
  bool history_asked = false;
  std::optional<week_history> weeks;
  std::vector<history_row> history_rows;
  std::exception_ptr history_failure, rows_failure;
  bool use_thread = false;
  std::unique_ptr<early_file> page, data;  // last, so that their jobs end first

  impl(run_state& s, const clock_source& c, week_history_reader* r)
      : state(s), clock(c), reader(r) {}

  // The history and its rows, read now unless they were; false when the
  // history could not be read (history_failure).
  bool read_history() {
    std::lock_guard<std::mutex> lock(history_mutex);
    if (!history_asked) {
      history_asked = true;
      try {
        weeks = reader->read();
      } catch (...) {
        history_failure = std::current_exception();
      }
      if (weeks) {
        try {
          history_rows = weeks->rows();
        } catch (...) {
          rows_failure = std::current_exception();
        }
      }
    }
    return !history_failure;
  }

  // A file for `d` when its path takes a temporary file (a device or a pipe
  // is written in place, at its turn only); null when not.
  static std::unique_ptr<early_file> file_for(const directive& d) {
    const edge::output_target before = edge::output_target_of(d.title);
    if (before.exists && !before.regular) return nullptr;
    auto made = std::make_unique<early_file>();
    made->line = d;
    made->before = before;
    return made;
  }

  void start_page(bool use_thread) {
    early_file& f = *page;
    f.started = true;
    const std::string link =
        history_path.empty() ? std::string() : page_link(f.line.title, history_path);
    f.job.start(
        [this, &f, link] {
          try {
            make_activity_page_file(f.file, f.line.title, state, f.line.show_flag != 0, link);
          } catch (...) {
            f.failure = std::current_exception();
          }
        },
        use_thread);
  }

  void start_data(bool use_thread) {
    early_file& f = *data;
    f.started = true;
    data_with_history = !history_path.empty();
    f.job.start(
        [this, &f, with_history = data_with_history, use_thread] {
          // The document is made up to its history, its last member, while
          // the history's threads read the logs.
          struct history_not_read {};  // its failure is told at its turn
          week_data_options options{f.line.show_flag != 0, nullptr, {}};
          options.sections_on_threads = use_thread;
          if (with_history)
            options.late_history = [this]() -> const std::vector<history_row>& {
              if (!read_history()) throw history_not_read{};
              if (rows_failure) std::rethrow_exception(rows_failure);
              return history_rows;
            };
          try {
            make_file_in_pieces(f.file, f.line.title,
                                [&](std::string& out, std::size_t piece,
                                    const std::function<void(std::string&)>& drain) {
                                  write_week_data_json(state, options, out, piece, drain);
                                });
          } catch (const history_not_read&) {
            // What is made of the file goes with it.
          } catch (...) {
            f.failure = std::current_exception();
          }
        },
        use_thread);
  }

  // The file made ahead for `d`, once its job is over; null when none was.
  early_file* made_for(const directive& d) {
    for (early_file* f : {page.get(), data.get()}) {
      if (f == nullptr || !f->started || !same_line(f->line, d)) continue;
      f->job.finish();
      return f;
    }
    return nullptr;
  }
};

early_outputs::early_outputs(run_state& state, const clock_source& clock,
                             week_history_reader* history, early_output_mode mode)
    : impl_(std::make_unique<impl>(state, clock, history)) {
  if (mode == early_output_mode::off) return;
  std::vector<directive> lines;
  try {
    lines = read_directives(state.config);
  } catch (const std::exception&) {
    return;  // the directives fail at their turn, and nothing is made ahead
  }
  linked_paths(lines, impl_->history_path, impl_->activity_path);
  for (const directive& d : lines) {
    if (d.type == nullptr || d.type->kind != directive_kind::file_at_path) continue;
    if (!impl_->page && d.type->file_text == page_text && names_everyone(d))
      impl_->page = impl::file_for(d);
    if (!impl_->data && d.type->file_pieces == data_pieces) impl_->data = impl::file_for(d);
  }
  impl_->use_thread = mode == early_output_mode::on_threads;
  // The page is made beside the report however many the stations: the two
  // read the ports' summaries made once for both (run_state::port_summaries),
  // and the page needs no index of the stations, so that the port of half
  // a million stations peaks at the page's own sections, as when it waited
  // for the report.
  // The history is read beside the run only through the reader begun
  // before the scan, which has settings of its own; else at its turn.
  if (impl_->data && !impl_->history_path.empty() && history == nullptr) impl_->data.reset();
  if (impl_->page) impl_->start_page(impl_->use_thread);
  if (impl_->data) impl_->start_data(impl_->use_thread);
}

early_outputs::~early_outputs() = default;

bool directive_run::take_early_history() {
  if (early == nullptr || !early->data || !early->data_with_history) return false;
  if (!early->read_history()) std::rethrow_exception(early->history_failure);
  {
    // The data file's job reads the rows only, once the history is read.
    std::lock_guard<std::mutex> lock(early->history_mutex);
    weeks = std::move(early->weeks);
  }
  early->data_with_history = false;  // taken
  return true;
}

namespace {

// At the turn of `d`, the file made ahead for it: put in place, or its
// failure thrown, as when it was made then. False when none was made for
// it, or the file at its path is another one now: then it is made now.
bool commit_early(directive_run& run, const directive& d) {
  if (run.early == nullptr) return false;
  early_file* f = run.early->made_for(d);
  if (f == nullptr) return false;
  // The history, and its warnings, come before the data file, as when it
  // was made now.
  if (f == run.early->data.get() && !run.history_path.empty()) run.history();
  const bool same = edge::output_target_of(d.title) == f->before;
  std::exception_ptr failure = std::move(f->failure);
  if (same && !failure && !f->file.commit())
    failure = std::make_exception_ptr(fatal_error(write_error_message(d.title), f->file.failure()));
  (f == run.early->page.get() ? run.early->page : run.early->data).reset();
  if (!same) return false;
  if (failure) std::rethrow_exception(failure);
  return true;
}

}  // namespace

void write_user_logs(run_state& state, console& screen) {
  shared_station_index index;
  write_user_logs(state, screen, index);
}

bool user_logs_due(const statistics_tables& tables, const settings& config) {
  for (const user_record& record : tables.user_list)
    if (record.port > 0 && over_limits(record, config)) return true;
  return false;
}

namespace {

// A per-user log of FILE mode, a file of its own.
struct station_log {
  const user_record* record = nullptr;
  std::string path;
  const station_records* station = nullptr;
  std::string text;
  int32_t blocks = 0;  // port blocks written
  std::exception_ptr thrown;
};

// The logs, in turn, each appended to its file; their texts formatted
// beforehand on the run's thread and three beside it, a batch at a time: a
// week of ten million lines had 1,700 of them to format. A log that cannot
// be written ends the run before those after it, as when each was
// formatted at its turn.
void write_station_logs(run_state& state, std::vector<station_log>& logs) {
  constexpr std::size_t batch = 256;
  constexpr std::size_t threads = 3;  // beside this one
  for (std::size_t first = 0; first < logs.size(); first += batch) {
    const std::size_t last = std::min(logs.size(), first + batch);
    std::atomic<std::size_t> next{first};
    auto format = [&state, &logs, &next, last] {
      for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < last;) {
        station_log& log = logs[k];
        try {
          log.text =
              format_user_message(state, *log.station, log.record->callsign, "", true, log.blocks);
        } catch (...) {
          log.thrown = std::current_exception();
        }
      }
    };
    std::vector<edge::background_job> helpers(last - first > 1 ? threads : 0);
    for (edge::background_job& helper : helpers) helper.start(format);
    format();
    for (edge::background_job& helper : helpers) helper.finish();
    for (std::size_t k = first; k < last; ++k) {
      station_log& log = logs[k];
      if (log.thrown) std::rethrow_exception(log.thrown);
      std::string failure;
      if (append_file(log.path, log.text, new_empty_file::remove, &failure) != write_status::ok)
        throw fatal_error(write_error_message(log.path), failure);
      state.output.port_blocks_written += log.blocks;
      std::string().swap(log.text);
    }
  }
}

}  // namespace

void write_user_logs(run_state& state, console& screen, shared_station_index& index) {
  screen.print("Scrivo i dati del log su disco attendi...");
  settings& config = state.config;
  std::vector<station_log> logs;
  for (std::size_t i = 0; i < state.tables.user_list.size(); ++i) {
    const user_record& record = state.tables.user_list[i];
    if (record.port <= 0 || !over_limits(record, config)) continue;
    // One log per station, made at its first record over the limits; it
    // holds the station's blocks for all ports.
    if (mark_written(state.tables, record.callsign) != 1) continue;
    // The index is built when the first log is due.
    const station_records& station = index.get(state.tables).find(record.callsign);
    if (config.user_log_mode == log_mode::log) {
      // Into the report, in turn.
      write_user_message(state, station, config.report_file, record.callsign, "", true);
      continue;
    }
    station_log log;
    log.record = &record;
    log.path = call_file_name(record.callsign) + ".LOG";
    log.station = &station;
    logs.push_back(std::move(log));
  }
  write_station_logs(state, logs);
  // The directives that follow always write per-call files with blank
  // margins, whatever the settings say.
  config.user_log_mode = log_mode::file;
  config.box_char = ' ';
}

void run_directives(run_state& state, const clock_source& clock,
                    const import_lock_context& import_lock, edge::console* warnings) {
  shared_station_index index;
  run_directives(state, clock, index, import_lock, warnings);
}

void run_directives(run_state& state, const clock_source& clock, shared_station_index& index,
                    const import_lock_context& import_lock, edge::console* warnings,
                    week_history_reader* history, early_outputs* early) {
  const settings& config = state.config;
  const std::vector<directive> lines = read_directives(config);
  if (warnings != nullptr)
    for (const directive& d : lines) warnings->print(d.doubt);

  // Every file first, in the order of the lines; the messages are made in
  // that order too, but go to the BBS only when every file is written, so
  // that a run that fails posts nothing and the run that follows the repair
  // posts each message once.
  directive_run run{state, clock, index, warnings, {}, {}, {}, history,
                    early != nullptr ? early->inner() : nullptr};
  linked_paths(lines, run.history_path, run.activity_path);
  // The stations that the lines name, found in one walk of the tables
  // unless the per-user logs built the index of every station: the few of
  // a port of half a million stations took the index a tenth of the time
  // of the page.
  std::vector<std::string_view> named;
  for (const directive& d : lines)
    if (d.type != nullptr &&
        (d.type->kind == directive_kind::personal || d.type->kind == directive_kind::station_log ||
         (d.type->file_text == page_text && !names_everyone(d))))
      named.push_back(d.callsign);
  if (!named.empty()) index.find_ahead(state.tables, named);
  run_messages messages(config.report_file);
  const directive* first_message = nullptr;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    const directive& d = lines[line];
    if (d.type == nullptr) continue;
    switch (d.type->kind) {
      case directive_kind::bulletin:
        add_bulletin(run, d, messages, !report_waits(config, lines, line + 1));
        break;
      case directive_kind::personal: {
        int32_t blocks = state.output.port_blocks_written;
        messages.add_text(format_user_message(state, run.station(d.callsign), d.callsign,
                                              expand_title(state, d.title, true, clock), false,
                                              blocks, message_id_of(state, d)));
        state.output.port_blocks_written = blocks;
        break;
      }
      case directive_kind::station_log:
        write_user_message(state, run.station(d.callsign), call_file_name(d.callsign) + ".LOG",
                           d.callsign, "", true);
        break;
      case directive_kind::file_at_path:
        // The path stands where the others have their title, taken whole.
        if (commit_early(run, d))
          break;
        else if (d.type->file_pieces != nullptr)
          write_file_in_pieces(run, d);
        else if (d.type->file_text == page_text && names_everyone(d))
          // The page of every station, the largest, made and written with
          // less of it in memory at once.
          write_activity_page(
              d.title, run.state, d.show_flag != 0,
              run.history_path.empty() ? std::string() : page_link(d.title, run.history_path));
        else
          write_page(d.title, d.type->file_text(run, d));
        break;
    }
    if (first_message == nullptr && (d.type->kind == directive_kind::bulletin ||
                                     d.type->kind == directive_kind::personal))
      first_message = &d;
  }
  if (first_message != nullptr)
    post_messages(config, messages, first_message->type->kind, import_lock);
}

std::unique_ptr<week_history_reader> history_for_directives(const run_state& state,
                                                            const settings& history_settings,
                                                            const clock_source& clock) {
  std::vector<directive> lines;
  try {
    lines = read_directives(state.config);
  } catch (const std::exception&) {
    return nullptr;
  }
  for (const directive& d : lines)
    if (d.type != nullptr && d.type->file_text == history_text)
      return std::make_unique<week_history_reader>(history_settings, history_today(state),
                                                   clock);
  return nullptr;
}

std::vector<std::string> check_directive_lines(const settings& config) {
  std::vector<std::string> warnings;
  for (const directive& d : read_directives(config)) {
    if (!d.doubt.empty()) warnings.push_back(d.doubt);
    // The folder of a file that the directive writes at a path.
    if (d.type == nullptr || d.type->kind != directive_kind::file_at_path) continue;
    const std::string refusal = edge::new_file_refusal(d.title);
    if (!refusal.empty())
      warnings.push_back(warning_line(
          config, d.file_line, std::string(d.type->file_noun) + " " + d.title + ": " + refusal));
  }
  return warnings;
}

void write_single_call(run_state& state) {
  const std::string& call = state.options.single_call;
  write_user_message(state, call, strprintf("%-6s", call.c_str()), "", true);
}

}  // namespace morvek
