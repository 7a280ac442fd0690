#include "options.h"

#include <limits>

#include "edge/ascii_case.h"
#include "edge/text_format.h"
#include "option_scan.h"

namespace zentravo {

using edge::strprintf;

namespace {

// "/X" or "-X", the letter in either case, as the argument's first two
// characters: the DOS way and the Unix way, as morvek takes them.
bool has_prefix(const std::string& argument, char letter) {
  return argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') &&
         edge::ascii_upper(argument[1]) == letter;
}

bool is_total_option(const std::string& argument) {
  return argument.size() == 2 && has_prefix(argument, 'T');
}

std::string_view value_of(const std::string& argument) {
  return std::string_view(argument).substr(2);
}

// The version that the banner and --version show.
constexpr char version[] = "v1.0";

// 16-bit arithmetic, as the option values are kept.
int16_t minus_one(int16_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value) - 1u); }

}  // namespace

std::string banner_text() {
  return strprintf(
      "\n"
      "Estrazione LOG x bbs tipo FBB da STATIS.DAT\n"
      "        %s, freeware per radioamatori\n"
      "\n"
      "\n",
      version);
}

std::string usage_text() {
  return "Uso: Zentravo /A  Crea in automatico il log del mese \n"
         "                  precedente                         \n"
         "              /Ax Crea in automatico il log del mese \n"
         "                  precedente  solo  se  eseguito nel \n"
         "                  giorno 'x'                         \n"
         "              /Mx Ricerca mese specifico [1..12]     \n"
         "              /Yx Anno del log es: /Y1997            \n"
         "              /T  Analisi totale del log             \n"
         "              /Cx Numero colonne [1..9]              \n"
         "              /Fxxx rapporto salvato nel file xxx    \n"
         "\n";
}

std::string help_text() {
  return usage_text() +
         "Also: -x as /x (-m12 -y2026), -h or --help (this text), --version.\n\n"
         "STATIS.DAT (in any letter case) is read from the current directory, and\n"
         "the list is written to STATIS.LOG there, or to the file that /F names.\n";
}

std::string version_text() { return strprintf("Zentravo %s, built %s\n", version, __DATE__); }

arguments_outcome read_arguments(const std::vector<std::string>& arguments,
                                 const calendar_date& system_date, run_state& state,
                                 std::string& console) {
  state.system_date = system_date;
  state.year = system_date.year;
  bool year_given = false;
  bool automatic = false;

  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h" || argument == "--version") {
      console = argument == "--version" ? version_text() : help_text();
      return argument == "--version" ? arguments_outcome::version : arguments_outcome::help;
    }
    if (has_prefix(argument, 'A')) {
      automatic = true;
      console += "Modo automatico attivato.\n";
      std::optional<int16_t> day = scan_whole_number(value_of(argument));
      if (day && *day != system_date.day) {
        console += "Non trovo il giorno del mese, execuzione annullata.\n";
        return arguments_outcome::wrong_day;
      }
      // On the current `year`, so each automatic argument in January takes
      // one more year off.
      if (system_date.month == 1) {
        state.year = minus_one(state.year);
        state.month = 12;
      } else {
        state.month = static_cast<int16_t>(system_date.month - 1);
      }
    } else if (has_prefix(argument, 'M')) {
      std::optional<int16_t> month = scan_whole_number(value_of(argument));
      if (!month || *month < 0 || *month > 12) {
        console += usage_text();
        return arguments_outcome::usage;
      }
      state.month = *month;
    } else if (has_prefix(argument, 'Y')) {
      std::optional<int16_t> year = scan_whole_number(value_of(argument));
      if (!year) {
        console += usage_text();
        return arguments_outcome::usage;
      }
      state.year = *year;
      year_given = true;
    } else if (is_total_option(argument)) {
      state.total_mode = true;
      state.month = 13;
    } else if (has_prefix(argument, 'C')) {
      if (std::optional<int16_t> columns = scan_whole_number(value_of(argument)))
        state.columns = *columns;
      if (state.columns < 1 || state.columns > 9) {
        console += usage_text();
        return arguments_outcome::usage;
      }
    } else if (has_prefix(argument, 'F')) {
      std::optional<std::string> name = scan_word(value_of(argument));
      if (!name) {
        console += usage_text();
        return arguments_outcome::usage;
      }
      state.output_name = *name;
    }
    // Anything else is ignored without a word.
  }

  if (state.month < 1) {
    console += usage_text();
    return arguments_outcome::usage;
  }
  // A month that has not begun yet is the last one of its name: the sysop
  // who runs /M12 in January means the December that has just ended.
  if (!year_given && !automatic && state.month <= 12 && state.month > system_date.month)
    state.year = minus_one(state.year);
  return arguments_outcome::list;
}

std::string period_line(const run_state& state) {
  if (state.month > 12) return "Analisi totale log\n";
  return strprintf("Log per %02d/%04d, Cerco le connesioni....\n", state.month, state.year);
}

void compute_month_window(const time_zone& zone, run_state& state) {
  if (state.month > 12) {
    // Total mode lists everything; the window is not used.
    state.window_start = std::numeric_limits<int64_t>::min();
    state.window_end = std::numeric_limits<int64_t>::max();
    return;
  }
  const int next_month = state.month == 12 ? 1 : state.month + 1;
  const int next_year = state.month == 12 ? state.year + 1 : state.year;
  if (!zone.local_midnight(state.year, state.month, 1, state.window_start) ||
      !zone.local_midnight(next_year, next_month, 1, state.window_end)) {
    // Empty, and the first record already ends the reading.
    state.window_start = std::numeric_limits<int64_t>::min();
    state.window_end = std::numeric_limits<int64_t>::min();
  }
}

}  // namespace zentravo
