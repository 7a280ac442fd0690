/*
 * Turns the nine counted lines of the configuration into a settings object. read_settings finds
 * the path and hands it to read_settings_file, which takes lines from config_file and picks a
 * reader by the counted line number; the readers parse with text_scanner and write straight into
 * the caller's object. Two numberings run side by side: the counted one gives a line its meaning,
 * the one of the file goes into the messages. Faults are thrown as fatal_error, with an Italian
 * message and an English detail.
 */
#include "settings_file.h"

#include <cstring>

#include "config_file.h"
#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "errors.h"
#include "platform.h"
#include "scan/scan_text.h"

namespace morvek {

using edge::ascii_upper;
using edge::equal_ignoring_case;
using edge::find_file;
using edge::strprintf;

namespace {

// Tests letters, not words: SINO passes too, and read_station_line then treats whatever is not SI
// as NO.
bool si_no_letter(char c) {
  switch (c) {
    case 'S': case 'I': case 'N': case 'O':
    case 's': case 'i': case 'n': case 'o':
      return true;
    default:
      return false;
  }
}

// " %s": one word, or nothing.
std::string first_word(std::string_view line) {
  text_scanner scan(line);
  std::string_view word;
  return scan.word(word) ? std::string(word) : std::string();
}

// "PATH, line N: " for the line on standard error.
std::string where(const settings& config, int file_line) {
  return strprintf("%s, line %d: ", config.config_path.c_str(), file_line);
}

// Line 1: " %[0-9A-Za-z] %d %[SIsiNOno] %d ".
void read_station_line(settings& config, std::string_view line, int file_line) {
  text_scanner scan(line);
  std::string_view call, si_no;
  int32_t attempt_limit = 0, random_limit = 0;
  scan.skip_space();
  bool complete = scan.run(call, is_alnum);
  complete = complete && scan.integer(attempt_limit);
  if (complete) scan.skip_space();
  complete = complete && scan.run(si_no, si_no_letter);
  // Nothing is stored until the three required fields are parsed, so a bad line leaves the
  // callsign and the attempt limit as they were.
  if (!complete)
    throw fatal_error(
        strprintf("\nErrore alla linea %d, servono 4 parametri\nNominativo BBS\nSoglia controllo "
                  "upload\nlog parziale users SI / NO\nNumero random per forward\nes: QZ9ZZZ 10 SI "
                  "5000\x07",
                  file_line),
        where(config, file_line) +
            "the BBS callsign, the attempt limit and SI or NO are needed (the random size may "
            "follow)");
  config.bbs_callsign = ascii_upper(call);
  config.attempt_limit = attempt_limit;
  // Without a fourth number random_size_limit keeps the value it had.
  if (scan.integer(random_limit)) config.random_size_limit = random_limit;
  if (equal_ignoring_case(si_no, "SI")) {
    config.partial_user_log = true;
    config.line_prefix = ' ';
  }
}

// Lines 4, 6 and 7: up to `slots` words of at most `width` characters each
// ("%9s %9s ..."); a longer word goes on into the next slot.
template <typename Slots>
void read_words(Slots& slots, std::size_t first, std::string_view line, std::size_t width) {
  text_scanner scan(line);
  std::string_view word;
  // With width 9, ABCDEFGHIJK fills one slot with ABCDEFGHI and the next with JK. Slots after the
  // last word keep what they held; words after the last slot are dropped.
  for (std::size_t i = first; i < slots.size() && scan.word(word, width); ++i)
    slots[i] = std::string(word);
}

// Line 8: "%1d %4s %d %d %d %d %d".
void read_limits_line(settings& config, std::string_view line, int file_line) {
  text_scanner scan(line);
  int32_t box_style = 0;
  int32_t limits[5] = {};
  std::string_view mode;
  // One digit at most: 12 FILE 1 2 3 4 5 gives style 1 and mode 2, then FILE stands where the
  // first limit should be and the line is refused.
  bool complete = scan.integer(box_style, 1);
  if (complete) scan.skip_space();
  complete = complete && scan.word(mode, 4);
  for (int32_t& limit : limits) complete = complete && scan.integer(limit);
  if (!complete)
    throw fatal_error(strprintf("\nErrore alla linea %d servono 7 campi !\x07\n", file_line),
                      where(config, file_line) +
                          "7 values are needed: the box style, LOG or FILE and five limits");
  // Stored before the mode is checked, so a bad mode leaves the new box style in place and the
  // five limits untouched.
  config.box_style = box_style;
  config.box_char = box_style == 1 ? ' ' : '\xff';
  if (equal_ignoring_case(mode, "LOG"))
    config.user_log_mode = log_mode::log;
  else if (equal_ignoring_case(mode, "FILE"))
    config.user_log_mode = log_mode::file;
  else
    throw fatal_error(strprintf("\nErrore alla linea %d flag utili: LOG o FILE !\x07\n", file_line),
                      where(config, file_line) + "the second value is " + std::string(mode) +
                          ", not LOG or FILE");
  config.read_limit = limits[0];
  config.written_limit = limits[1];
  config.killed_limit = limits[2];
  config.yapp_down_limit = limits[3];
  config.yapp_up_limit = limits[4];
}

}  // namespace

fatal_error config_read_error(const std::string& path, int error) {
  return fatal_error(strprintf("\nErrore nella lettura del file %s\n\x07\n", path.c_str()),
                     "reading " + path + ": " + std::strerror(error));
}

std::string normalized_log_dir(std::string_view word) {
  std::string dir(word);
  // Must come before the calls of back(), which need a non-empty string.
  if (dir.empty()) return std::string(1, native_separator);
  // A directory carried over from DOS ends in a backslash.
  if (native_separator == '/' && dir.back() == '\\') dir.back() = '/';
  if (dir.back() != '/' && dir.back() != '\\') dir += native_separator;
  return dir;
}

std::string config_path_for(const std::string& program_path) {
  std::string directory = directory_part(program_path);
  std::optional<std::string> found = find_file(directory, "MORVEK.CFG");
  // When no file is found a path is still built, so that the failure to open can name it.
  return found ? *found : directory + "MORVEK.CFG";
}

void read_settings(settings& config, const std::string& program_path) {
  read_settings_file(config, config_path_for(program_path));
}

void read_settings_file(settings& config, const std::string& config_path) {
  // Set before anything can fail, since where() and the messages below take the path from config.
  config.config_path = config_path;
  config_file file(config.config_path);
  if (!file.is_open())
    throw fatal_error(
        strprintf("Spiacente non riesco ad aprire %s\x07\n", config.config_path.c_str()),
        "cannot open the configuration " + config.config_path + ": " + std::strerror(file.error()));

  std::string_view line;
  while (file.next(line)) {
    int file_line = file.file_line();
    switch (file.config_line()) {
      case 1:
        read_station_line(config, line, file_line);
        break;
      case 2:
        config.log_dir = normalized_log_dir(first_word(line));
        break;
      case 3:
        config.import_file = first_word(line);
        break;
      case 4:
        // Slot 0 is passed over and keeps its default name.
        read_words(config.port_names, 1, line, 9);
        break;
      case 5:
        config.report_file = first_word(line);
        break;
      case 6:
        read_words(config.pg_names, 0, line, 8);
        break;
      case 7:
        read_words(config.excluded_calls, 0, line, 6);
        for (std::string& call : config.excluded_calls) {
          // Stops at the first unused slot, which padding would turn from empty into six blanks.
          if (call.empty()) break;
          call = strprintf("%-6s", call.c_str());
        }
        break;
      case 8:
        read_limits_line(config, line, file_line);
        break;
      case 9:
        if (!equal_ignoring_case(first_word(line), "-STOP-"))
          throw fatal_error(
              "\n\nErrore nel file di configurazione\nNon trovo il parametro -STOP-\n\x07\n",
              where(config, file_line) +
                  "the ninth configuration line is not -STOP-, which ends the settings");
        // The directive lines after it are read after the report.
        return;
    }
  }
  // Checked before the count is reported, or a read error would pass for a file with too few
  // lines.
  if (file.failed()) throw config_read_error(config.config_path, file.error());
  throw fatal_error(
      strprintf("\n!!Attenzione: trovate %d linee, ne occorrono 9\n\x07", file.config_line()),
      strprintf("%s: %d configuration lines, 9 are needed (the ninth is -STOP-)",
                config.config_path.c_str(), file.config_line()));
}

}  // namespace morvek
