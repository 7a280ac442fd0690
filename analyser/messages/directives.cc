#include "messages/directives.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "config_file.h"
#include "edge/ascii_case.h"
#include "edge/output_file.h"
#include "edge/text_format.h"
#include "errors.h"
#include "messages/user_message.h"
#include "page/html_page.h"
#include "settings_file.h"
#include "tables/pg_usage.h"

namespace morvek {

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

// The lines of the report, each whole, without those that begin with the
// byte 0xFF unless `show_marked`. A CR before a line end is not part of the
// line; a last line without a line end is copied without one.
void append_report_lines(std::string& out, std::string_view report, bool show_marked) {
  while (!report.empty()) {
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

enum class directive_kind { completo, parziale, verifica, pagina, none };

struct directive {
  int file_line = 0;
  int show_flag = 0;
  std::string callsign;
  std::string type_word;
  std::string title;
  directive_kind kind = directive_kind::none;
};

// "%1d %6[0-9A-Za-z ] %s %[^\n]"; the number of fields read, as sscanf
// gives it. The type word and the title are as long as the line allows.
int scan_directive(std::string_view line, directive& out) {
  std::string text(line);
  char call[7] = "";
  std::vector<char> word(text.size() + 1, '\0');
  std::vector<char> title(text.size() + 1, '\0');
  int fields = std::sscanf(text.c_str(), "%1d %6[0-9A-Za-z ] %s %[^\n]", &out.show_flag, call,
                           word.data(), title.data());
  out.callsign = call;
  out.type_word = word.data();
  out.title = title.data();
  return fields;
}

// Every directive line of the configuration, decoded; the first bad one
// ends the run before any directive is carried out, so that a corrected
// configuration never posts a bulletin twice.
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
    if (scan_directive(line, d) < 3)
      directive_error(config, d.file_line,
                      "a directive line is a digit, a callsign, COMPLETO, PARZIALE, "
                      "VERIFICA or PAGINA, and a title or a path");
    if (equal_ignoring_case(d.type_word, "COMPLETO"))
      d.kind = directive_kind::completo;
    else if (equal_ignoring_case(d.type_word, "PARZIALE"))
      d.kind = directive_kind::parziale;
    else if (equal_ignoring_case(d.type_word, "VERIFICA"))
      d.kind = directive_kind::verifica;
    else if (equal_ignoring_case(d.type_word, "PAGINA"))
      d.kind = directive_kind::pagina;
    // Any other type word: the line does nothing.
    if ((d.kind == directive_kind::completo || d.kind == directive_kind::parziale) &&
        d.title.empty())
      directive_error(config, d.file_line, d.type_word + " needs a title");
    if (d.kind == directive_kind::pagina && d.title.empty())
      directive_error(config, d.file_line, d.type_word + " needs the path of the page");
    lines.push_back(std::move(d));
  }
  // A configuration read only in part would leave directives out.
  if (file.failed()) throw config_read_error(config.config_path, file.error());
  return lines;
}

void copy_report(run_state& state, const directive& line, const clock_source& clock,
                 const import_lock_context& import_lock) {
  const settings& config = state.config;
  std::string report;
  std::string failure;
  if (!read_whole_file(config.report_file, report, failure))
    cannot_open(config.report_file, failure);
  std::string bulletin;
  appendf(bulletin, "\n#\nS  %s < %s\n%s\n", line.callsign.c_str(),
          config.bbs_callsign.c_str(), expand_title(state, line.title, false, clock).c_str());
  append_report_lines(bulletin, report, line.show_flag != 0);
  bulletin += "\n/EX\n#\n";
  switch (append_import_file(config.import_file, bulletin, new_empty_file::remove, import_lock,
                             &failure)) {
    case write_status::ok:
      return;
    case write_status::open_failed:
      cannot_open(config.import_file, failure);
    case write_status::write_failed:
      throw fatal_error(write_error_message(config.import_file), failure);
  }
}

}  // namespace

void write_user_logs(run_state& state, console& screen) {
  shared_station_index index;
  write_user_logs(state, screen, index);
}

void write_user_logs(run_state& state, console& screen, shared_station_index& index) {
  screen.print("Scrivo i dati del log su disco attendi...");
  settings& config = state.config;
  for (std::size_t i = 0; i < state.tables.user_list.size(); ++i) {
    const user_record& record = state.tables.user_list[i];
    if (record.port <= 0 || !over_limits(record, config)) continue;
    // One log per station, made at its first record over the limits; it
    // holds the station's blocks for all ports.
    if (mark_written(state.tables, record.callsign) != 1) continue;
    std::string path = config.user_log_mode == log_mode::log
                           ? config.report_file
                           : call_file_name(record.callsign) + ".LOG";
    // The index is built when the first log is due.
    write_user_message(state, index.get(state.tables).find(record.callsign), path, record.callsign,
                       "", true);
  }
  // The directives that follow always write per-call files with blank
  // margins, whatever the settings say.
  config.user_log_mode = log_mode::file;
  config.box_char = ' ';
}

void run_directives(run_state& state, const clock_source& clock,
                    const import_lock_context& import_lock) {
  shared_station_index index;
  run_directives(state, clock, index, import_lock);
}

void run_directives(run_state& state, const clock_source& clock, shared_station_index& index,
                    const import_lock_context& import_lock) {
  const settings& config = state.config;
  const std::vector<directive> lines = read_directives(config);
  // The index is built at the first station directive, if not before.
  auto station = [&](std::string_view callsign) -> const station_records& {
    return index.get(state.tables).find(callsign);
  };
  for (const directive& d : lines) {
    switch (d.kind) {
      case directive_kind::completo:
        copy_report(state, d, clock, import_lock);
        break;
      case directive_kind::parziale:
        write_user_message(state, station(d.callsign), config.import_file, d.callsign,
                           expand_title(state, d.title, true, clock), false, &import_lock);
        break;
      case directive_kind::verifica:
        write_user_message(state, station(d.callsign), call_file_name(d.callsign) + ".LOG",
                           d.callsign, "", true);
        break;
      case directive_kind::pagina:
        // The path stands where the others have their title, taken whole.
        write_page(d.title, equal_ignoring_case(call_file_name(d.callsign), "ALL")
                                ? activity_page(state, d.show_flag != 0, index.get(state.tables))
                                : station_page(state, station(d.callsign), d.callsign));
        break;
      case directive_kind::none:
        break;
    }
  }
}

void check_directive_lines(const settings& config) { read_directives(config); }

void write_single_call(run_state& state) {
  const std::string& call = state.options.single_call;
  write_user_message(state, call, strprintf("%-6s", call.c_str()), "", true);
}

}  // namespace morvek
