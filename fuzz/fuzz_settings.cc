// The configuration reader: MORVEK.CFG, its nine settings lines and the
// directive lines after them.
//
// The input is the file. It is written beside a program path in a scratch
// directory and read with read_settings; the settings, or the message of
// the run's end, must be exactly what a reading of the file with sscanf and
// the formats of the nine lines gives, the file taken as DOS read it (see
// directive_check.h): line numbers counted in the file,
// comments skipped, the first bad line deciding the message, and what the
// lines before it set kept. Numbers beyond the range of int are held at its
// nearest end (sscanf leaves them undefined). When the settings are read,
// the directive lines run (their files kept in the scratch directory) and
// are checked as directive_check.h says.
#include <stdlib.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "directive_check.h"
#include "errors.h"
#include "fuzz_check.h"
#include "settings_file.h"
#include "state.h"
#include "tables/table_keys.h"

namespace {

using namespace morvek;

__attribute__((format(printf, 1, 2))) std::string format(const char* f, ...) {
  char text[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

// The whole number of a "%d" token (sign and digits), held within int.
int32_t held_number(std::string_view token) {
  bool negative = !token.empty() && token[0] == '-';
  if (!token.empty() && (token[0] == '-' || token[0] == '+')) token.remove_prefix(1);
  int64_t value = 0;
  for (char c : token) value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 32);
  value = negative ? -value : value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// "%d" at `text`, as a token: sscanf tells where it starts and ends.
bool scan_number(const char* text, int32_t& value, int& used) {
  int start = 0, end = 0, ignored = 0;
  if (std::sscanf(text, " %n%d%n", &start, &ignored, &end) != 1) return false;
  value = held_number(std::string_view(text + start, static_cast<std::size_t>(end - start)));
  used = end;
  return true;
}

struct reference_result {
  settings config;
  std::string message;  // empty: read to -STOP-
};

std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// " %s", or nothing.
std::string word_of(const std::string& line) {
  std::vector<char> word(line.size() + 1);
  return std::sscanf(line.c_str(), " %s", word.data()) == 1 ? word.data() : "";
}

// The words of lines 4, 6 and 7: "%9s" nine times, "%8s" and "%6s" twenty
// times.
std::vector<std::string> words_of(const std::string& line, int width) {
  std::vector<std::vector<char>> words(20, std::vector<char>(width + 1));
  char* w[20];
  for (int i = 0; i < 20; ++i) w[i] = words[i].data();
  const char* s = line.c_str();
  int n = 0;
  if (width == 9)
    n = std::sscanf(s, "%9s %9s %9s %9s %9s %9s %9s %9s %9s", w[0], w[1], w[2], w[3], w[4], w[5],
                    w[6], w[7], w[8]);
  else if (width == 8)
    n = std::sscanf(s, "%8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s "
                       "%8s %8s",
                    w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                    w[12], w[13], w[14], w[15], w[16], w[17], w[18], w[19]);
  else
    n = std::sscanf(s, "%6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s %6s "
                       "%6s %6s",
                    w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11],
                    w[12], w[13], w[14], w[15], w[16], w[17], w[18], w[19]);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.emplace_back(w[i]);
  return out;
}

reference_result read_reference(std::string_view file, const std::string& config_path) {
  reference_result r;
  settings& c = r.config;
  c.config_path = config_path;
  int file_line = 0, config_line = 0;
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view raw = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    if (end != std::string_view::npos && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    ++file_line;
    if (raw.empty() || raw[0] == '#') continue;
    ++config_line;
    const std::string line(raw.substr(0, std::min(raw.size(), raw.find('\0'))));
    std::vector<char> a(line.size() + 1), b(line.size() + 1);
    switch (config_line) {
      case 1: {
        int used = 0, limit_end = 0, ignored;
        int n = std::sscanf(line.c_str(), " %[0-9A-Za-z]%n", a.data(), &used);
        int32_t limit = 0, random = 0;
        if (n == 1 && scan_number(line.c_str() + used, limit, limit_end)) {
          used += limit_end;
          n = 2 + (std::sscanf(line.c_str() + used, " %[SIsiNOno]%n", b.data(), &limit_end) == 1);
          if (n == 3) used += limit_end;
        }
        if (n < 3)
          return {c, format("\nErrore alla linea %d, servono 4 parametri\nNominativo BBS\nSoglia "
                            "controllo upload\nlog parziale users SI / NO\nNumero random per "
                            "forward\nes: QZ9ZZZ 10 SI 5000\x07",
                            file_line)};
        c.bbs_callsign = upper(a.data());
        c.attempt_limit = limit;
        if (scan_number(line.c_str() + used, random, ignored)) c.random_size_limit = random;
        if (upper(b.data()) == "SI") {
          c.partial_user_log = true;
          c.line_prefix = ' ';
        }
        break;
      }
      case 2: {
        std::string dir = word_of(line);
        if (!dir.empty() && dir.back() == '\\') dir.back() = '/';
        if (dir.empty() || dir.back() != '/') dir += '/';
        c.log_dir = dir;
        break;
      }
      case 3:
        c.import_file = word_of(line);
        break;
      case 4: {
        std::vector<std::string> names = words_of(line, 9);
        for (std::size_t i = 0; i < names.size(); ++i) c.port_names[i + 1] = names[i];
        break;
      }
      case 5:
        c.report_file = word_of(line);
        break;
      case 6: {
        std::vector<std::string> names = words_of(line, 8);
        for (std::size_t i = 0; i < names.size(); ++i) c.pg_names[i] = names[i];
        break;
      }
      case 7: {
        std::vector<std::string> calls = words_of(line, 6);
        for (std::size_t i = 0; i < calls.size(); ++i) {
          c.excluded_calls[i] = calls[i];
          c.excluded_calls[i].resize(6, ' ');
        }
        break;
      }
      case 8: {
        int box = 0, used = 0;
        char mode[5] = {};
        int n = std::sscanf(line.c_str(), "%1d %4s%n", &box, mode, &used);
        int32_t limits[5] = {};
        for (int i = 0; n == 2 + i && i < 5; ++i) {
          int step = 0;
          if (scan_number(line.c_str() + used, limits[i], step)) {
            used += step;
            ++n;
          }
        }
        if (n < 7) return {c, format("\nErrore alla linea %d servono 7 campi !\x07\n", file_line)};
        c.box_style = box;
        c.box_char = box == 1 ? ' ' : '\xff';
        if (upper(mode) == "LOG")
          c.user_log_mode = log_mode::log;
        else if (upper(mode) == "FILE")
          c.user_log_mode = log_mode::file;
        else
          return {c, format("\nErrore alla linea %d flag utili: LOG o FILE !\x07\n", file_line)};
        c.read_limit = limits[0];
        c.written_limit = limits[1];
        c.killed_limit = limits[2];
        c.yapp_down_limit = limits[3];
        c.yapp_up_limit = limits[4];
        break;
      }
      case 9:
        if (upper(word_of(line)) != "-STOP-")
          return {c, "\n\nErrore nel file di configurazione\nNon trovo il parametro -STOP-\n\x07\n"};
        return r;
    }
  }
  r.message = format("\n!!Attenzione: trovate %d linee, ne occorrono 9\n\x07", config_line);
  return r;
}

#define SAME(field)                                                                   \
  FUZZ_CHECK(got.field == want.field, "%s differs (message '%s')", #field,            \
             fuzzing::visible(message).c_str())

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string directory = fuzzing::scratch_directory() + "/";
  const std::string path = directory + "MORVEK.CFG";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  settings got;
  std::string message;
  try {
    read_settings(got, directory + "morvek");
  } catch (const fatal_error& failure) {
    message = failure.what();
  }
  const reference_result reference = read_reference(fuzzing::as_dos_read(file), path);
  const settings& want = reference.config;
  FUZZ_CHECK(message == reference.message, "message '%s', expected '%s'",
             fuzzing::visible(message).c_str(), fuzzing::visible(reference.message).c_str());
  SAME(config_path);
  SAME(bbs_callsign);
  SAME(attempt_limit);
  SAME(partial_user_log);
  SAME(line_prefix);
  SAME(random_size_limit);
  SAME(log_dir);
  SAME(import_file);
  SAME(port_names);
  SAME(report_file);
  SAME(pg_names);
  SAME(excluded_calls);
  SAME(box_style);
  SAME(box_char);
  SAME(user_log_mode);
  SAME(read_limit);
  SAME(written_limit);
  SAME(killed_limit);
  SAME(yapp_down_limit);
  SAME(yapp_up_limit);

  // The shape the rest of the analyser relies on.
  FUZZ_CHECK(!message.empty() || (!got.log_dir.empty() && got.log_dir.back() == '/'),
             "log_dir '%s'", fuzzing::visible(got.log_dir).c_str());
  for (const std::string& name : got.port_names)
    FUZZ_CHECK(!name.empty() && name.size() <= 9, "port name '%s'", fuzzing::visible(name).c_str());
  bool empty_seen = false;
  for (const std::string& call : got.excluded_calls) {
    FUZZ_CHECK(call.empty() || (call.size() == 6 && !empty_seen), "excluded call '%s'",
               fuzzing::visible(call).c_str());
    empty_seen = empty_seen || call.empty();
  }
  if (!message.empty()) return 0;

  // The directives, against tables of a few stations; the paths of the
  // import file and the report are the scratch directory's.
  auto state = std::make_unique<run_state>();
  state->config = got;
  fuzzing::fill_tables(*state);
  fuzzing::check_directives(*state, file);
  return 0;
}
