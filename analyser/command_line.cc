#include "command_line.h"

#include "edge/ascii_case.h"
#include "edge/text_format.h"
#include "errors.h"
#include "scan/scan_text.h"

namespace morvek {

using edge::ascii_upper;
using edge::strprintf;

std::string usage_text() {
  return strprintf(
      "\n\n        %s\n\n       Comandi possibili:\n\n"
      "   /N       Non  mostra  elaborazione\n"
      "   /C       Data  di  compilazione eseguibile\n"
      "   /T       log totale settimanale automatico\n"
      "            specificati\n"
      "   /F xx    Forza la ricerca nel file MORVEK.xx\n"
      "   /U call  log per il call specificato\n\n",
      program_ident);
}

std::string help_text(const config_places& places) {
  return usage_text() +
         "Also: --help (this text), --version, and the letters N, T and C together\n"
         "after one - (-nt is -n -t).\n\n" +
         config_places_text(places);
}

std::string version_text() { return strprintf("%s, built %s\n", program_ident, __DATE__); }

std::string build_date_text() { return strprintf("\nCompilato: %s\n", __DATE__); }

std::string log_name_of_week(int32_t week) { return strprintf("MORVEK.%02d", week); }

namespace {

// The letters that may stand together after one '-', as getopt takes them:
// the options without a value.
bool is_letter_group(const std::string& arg) {
  if (arg.size() <= 2 || arg[0] != '-') return false;
  for (std::size_t i = 1; i < arg.size(); ++i) {
    const char letter = ascii_upper(arg[i]);
    if (letter != 'N' && letter != 'T' && letter != 'C') return false;
  }
  return true;
}

// An option without a value; true when it ends the reading (/C).
bool take_flag(char letter, run_options& options) {
  switch (ascii_upper(letter)) {
    case 'N':
      options.hide_progress = true;
      return false;
    case 'T':
      options.weekly_mode = true;
      return false;
    default:  // 'C'
      return true;
  }
}

}  // namespace

command_outcome parse_command_line(const std::vector<std::string>& args, run_options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") return command_outcome::help;
    if (arg == "--version") return command_outcome::version;
    if (is_letter_group(arg)) {
      for (std::size_t letter = 1; letter < arg.size(); ++letter)
        if (take_flag(arg[letter], options)) return command_outcome::build_date;
      continue;
    }
    // Otherwise only arguments of exactly two characters are options; the
    // first of them may be anything (/T, -t and xT are the same).
    if (arg.size() != 2) throw fatal_error::usage(usage_text());
    switch (ascii_upper(arg[1])) {
      case 'N':
      case 'C':
      case 'T':
        if (take_flag(arg[1], options)) return command_outcome::build_date;
        break;
      case 'F': {
        if (i + 1 == args.size()) throw fatal_error::usage(usage_text());
        text_scanner value(args[++i]);
        int32_t week = 0;
        if (!value.integer(week, 2)) throw fatal_error::usage(usage_text());
        options.forced_week = week;
        options.first_log_name = log_name_of_week(week);
        options.second_log_name = log_name_of_week(week + 1);
        break;
      }
      case 'U': {
        options.single_call_mode = true;
        if (i + 1 == args.size()) break;
        text_scanner value(args[++i]);
        value.skip_space();
        std::string_view call;
        // An argument that does not start with a letter or digit leaves the
        // callsign as it was.
        if (value.run(call, is_alnum, 6)) options.single_call = ascii_upper(call);
        break;
      }
      default:
        throw fatal_error::usage(usage_text());
    }
  }
  return command_outcome::run;
}

}  // namespace morvek
