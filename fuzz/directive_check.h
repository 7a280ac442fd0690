// Runs the directive lines of a configuration for real, in a scratch
// directory, and checks what they did against a reading of the lines on
// their own: the file as DOS read it (a byte-order mark at its start
// skipped, its end at the first 0x1A), the lines walked as the settings
// reader walks them, each directive line scanned with "%1d %6[0-9A-Za-z ]
// %s %[^\n]", the first bad line ending the run with the directive message
// and its file line number before any directive is carried out, and
// otherwise the files exactly what the directives wrote: the import file
// the bulletins and messages in order (each head with its id), one
// <CALL>.LOG per verified station with records, each web page and data file
// as their writers make them (the page of the report with ALL and the
// history page linking to each other, the data with the history's rows
// when there is a history page), nothing else anywhere.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "edge/ascii_case.h"
#include "detail/week_data.h"
#include "errors.h"
#include "fuzz_check.h"
#include "history/history_page.h"
#include "history/week_history.h"
#include "messages/directives.h"
#include "messages/message_id.h"
#include "messages/user_message.h"
#include "page/html_page.h"
#include "scan/log_files.h"
#include "scan/log_line.h"
#include "state.h"

namespace fuzzing {

class fixed_clock : public edge::clock_source {
 public:
  int64_t now() const override { return 1766390400; }  // 22 December 2025, 08:00 UTC
};

class silent_console : public morvek::console {
 public:
  void print(std::string_view) override {}
};

// The scratch directory, made the working directory once: VERIFICA writes
// its files there.
inline const std::string& scratch_directory() {
  static const std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                          "/fuzz_directives.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr || chdir(name.data()) != 0) std::abort();
    return std::string(name.data());
  }();
  return directory;
}

// A report with lines for the bulletin to leave out (0xFF first).
inline const char report_text[] =
    "Morvek v3.9i\n"
    "\xff  Messaggi in remoto [Rej. ]  ==> 2   \n"
    "   Connessioni totali          ==> 3   \n"
    "\n"
    "\xff" "QZ9ZZZ forward\n"
    "end\n";

// Tables with a few stations: QZ9ZZZ on ports 1 and 2, ab1c on port 3 with
// a download, a keyboard station.
inline void fill_tables(morvek::run_state& state) {
  state.options.weekly_mode = true;
  state.options.yesterday_mmdd = "1221";
  state.options.yesterday_yy = "25";
  state.options.period_word = "settimanale";
  state.options.message_period = "25W50";
  fixed_clock clock;
  silent_console screen;
  morvek::table_events events(state);
  morvek::log_line_handler handler(state, screen, clock, events);
  for (const char* line : {"122110000001CA QZ9ZZZ-1", "122110010001M< 12345B QZ9ZZZ #1500",
                           "122110020002CB qz9zzz", "122110030002MS 7P ALL X $300",
                           "122110040003CC ab1c", "122110050003YD C:\\FBB\\YAPP\\REPORT.ZIP",
                           "122110060003XC", "122110070004C@ QA1KEY", "122110080001XA"})
    handler.handle_log_line(line);
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Leaves only the configuration and the report in the scratch directory.
inline void clear_outputs() {
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(scratch_directory())) {
    const std::string name = entry.path().filename().string();
    if (name != "MORVEK.CFG" && name != "REPORT.TXT") fs::remove_all(entry.path());
  }
}

// Whether a page may be written at `path` without leaving the scratch
// directory or standing in for one of the files the check reads: a short
// plain name, no directory, no per-station log.
inline bool plain_page_name(const std::string& path) {
  if (path.empty() || path.size() > 100 || path[0] == '.' ||
      path.find('/') != std::string::npos)
    return false;
  for (const char* taken : {"MORVEK.CFG", "REPORT.TXT", "MAIL.IN"})
    if (path == taken) return false;
  return path.size() < 4 || path.compare(path.size() - 4, 4, ".LOG") != 0;
}

// The file as a DOS program read it: Notepad's byte-order mark is no part
// of it, and it ends at its first end-of-file byte 0x1A.
inline std::string_view as_dos_read(std::string_view file) {
  if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
  return file.substr(0, file.find('\x1A'));
}

inline std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Runs the directives of the file at state.config.config_path (whose bytes
// are `file`) and checks the outcome.
inline void check_directives(morvek::run_state& state, std::string_view file) {
  using namespace morvek;
  file = as_dos_read(file);
  const std::string& dir = scratch_directory();
  settings& config = state.config;
  config.import_file = dir + "/MAIL.IN";
  config.report_file = dir + "/REPORT.TXT";
  config.user_log_mode = log_mode::file;
  config.box_char = ' ';
  clear_outputs();
  {
    std::ofstream out(config.report_file, std::ios::binary | std::ios::trunc);
    out << report_text;
  }

  // What the lines ask for.
  std::string expected_message;
  std::string import;
  bool import_opened = false;
  std::map<std::string, std::string> logs;
  std::map<std::string, std::string> pages;
  // The files at paths, made once every line is known: the page of the
  // report and the history page link to each other.
  struct file_request {
    std::string type, call, title;
    int show;
  };
  std::vector<file_request> requests;
  int32_t blocks = state.output.port_blocks_written;
  const run_state& view = state;
  fixed_clock clock;
  int file_line = 0, config_line = 0;
  while (!file.empty() && expected_message.empty()) {
    std::size_t end = file.find('\n');
    std::string_view raw = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    if (end != std::string_view::npos && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++file_line;
    if (raw.empty() || raw[0] == '#') continue;
    if (++config_line <= 9) continue;
    const std::string line(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
    int show = 0;
    char call[8] = {};
    std::vector<char> word(line.size() + 1), title_text(line.size() + 1);
    const int fields = std::sscanf(line.c_str(), "%1d %6[0-9A-Za-z ] %s %[^\n]", &show, call,
                                   word.data(), title_text.data());
    const std::string type = fields >= 3 ? upper(word.data()) : "";
    const std::string title = fields >= 4 ? title_text.data() : "";
    char error[256];
    std::snprintf(error, sizeof error,
                  "\nERRORE: alla linea %d\nI parametri necessari sono:\nVedi log 0 / 1, "
                  "nominativo, tipo log  titolo log\nes: 1 qz9zzz  completo  log bbs qz9zzz\n\x07",
                  file_line);
    if (fields < 3 || ((type == "COMPLETO" || type == "PARZIALE" || type == "PAGINA" ||
                        type == "STORICO" || type == "DATI") &&
                       title.empty())) {
      expected_message = error;
      break;
    }
    if (type == "COMPLETO") {
      import += "\n#\nS  " + std::string(call) + " < " + config.bbs_callsign + " $" +
                message_id(view.options.message_period, config.bbs_callsign, "COMPLETO", call,
                           show, title) +
                "\n" + expand_title(view, title, false, clock) + "\n";
      std::string_view report = report_text;
      while (!report.empty()) {
        std::size_t stop = report.find('\n');
        std::string_view report_line = report.substr(0, stop + 1);
        report.remove_prefix(stop + 1);
        if (show != 0 || report_line[0] != '\xff') import += std::string(report_line);
      }
      import += "\n/EX\n#\n";
      import_opened = true;
    } else if (type == "PARZIALE") {
      const std::string id = message_id(view.options.message_period, config.bbs_callsign,
                                        "PARZIALE", call, show, title);
      import += format_user_message(view, find_station(view.tables, call), call,
                                    expand_title(view, title, true, clock), false, blocks, id);
      import_opened = true;
    } else if (type == "VERIFICA") {
      std::string name(call);
      name.erase(name.find_last_not_of(' ') + 1);
      logs[name + ".LOG"] +=
          format_user_message(view, find_station(view.tables, call), call, "", true, blocks);
    } else if (type == "PAGINA" || type == "STORICO" || type == "DATI") {
      // A file may be written anywhere: such inputs are not run at all; nor
      // those that write a file the history would read as a log.
      if (!plain_page_name(title) || is_log_name(title)) return;
      requests.push_back({type, call, title, show});
    }
  }
  auto names_all = [](std::string name) {
    name.erase(name.find_last_not_of(' ') + 1);
    return edge::equal_ignoring_case(name, "ALL");
  };
  std::string history_path, activity_path;
  for (const file_request& request : requests) {
    if (request.type == "STORICO" && history_path.empty()) history_path = request.title;
    if (request.type == "PAGINA" && names_all(request.call) && activity_path.empty())
      activity_path = request.title;
  }
  // The folder of the logs holds none: a history without weeks.
  const week_history history = read_week_history(config, 0, clock);
  const std::vector<history_row> rows = history.rows();
  for (const file_request& request : requests) {
    const std::string& title = request.title;
    if (request.type == "DATI")
      pages[title] = week_data_json(view, {request.show != 0, history_path.empty() ? nullptr : &rows});
    else if (request.type == "STORICO")
      pages[title] = history_page(config, history,
                                  activity_path.empty() ? "" : page_link(title, activity_path));
    else if (names_all(request.call))
      pages[title] = activity_page(view, request.show != 0,
                                   history_path.empty() ? "" : page_link(title, history_path));
    else
      pages[title] = station_page(view, find_station(view.tables, request.call), request.call);
  }

  std::string message;
  silent_console screen;
  try {
    // No wait for an import lock: none is there but the directives' own.
    run_directives(state, clock, {screen, {0, {}}});
  } catch (const fatal_error& failure) {
    message = failure.what();
  }
  FUZZ_CHECK(message == expected_message, "ended with '%s', expected '%s'",
             visible(message).c_str(), visible(expected_message).c_str());

  // A bad line stops the run before any directive is carried out.
  if (!expected_message.empty()) {
    import_opened = false;
    logs.clear();
    pages.clear();
  }

  // Every file the directives left, and nothing else.
  std::map<std::string, std::string> expected_files = {{"MORVEK.CFG", ""}, {"REPORT.TXT", ""}};
  if (import_opened) expected_files["MAIL.IN"] = import;
  for (const auto& [name, text] : logs)
    if (!text.empty()) expected_files[name] = text;
  for (const auto& [name, text] : pages) expected_files[name] = text;
  std::size_t found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    auto wanted = expected_files.find(name);
    FUZZ_CHECK(wanted != expected_files.end(), "the directives left '%s'", visible(name).c_str());
    ++found;
    if (name == "MORVEK.CFG") continue;
    const std::string text = read_file(entry.path().string());
    const std::string& want = name == "REPORT.TXT" ? std::string(report_text) : wanted->second;
    FUZZ_CHECK(text == want, "%s holds %zu bytes, expected %zu: '%s'", visible(name).c_str(),
               text.size(), want.size(), visible(text.substr(0, 200)).c_str());
  }
  FUZZ_CHECK(found == expected_files.size(), "%zu files of %zu", found, expected_files.size());
}

}  // namespace fuzzing
