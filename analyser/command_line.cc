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

std::string build_date_text() { return strprintf("\nCompilato: %s\n", __DATE__); }

std::string log_name_of_week(int32_t week) { return strprintf("MORVEK.%02d", week); }

command_outcome parse_command_line(const std::vector<std::string>& args, run_options& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only arguments of exactly two characters are options; the first of
    // them may be anything (/T, -t and xT are the same).
    if (arg.size() != 2) throw fatal_error::usage(usage_text());
    switch (ascii_upper(arg[1])) {
      case 'N':
        options.hide_progress = true;
        break;
      case 'C':
        return command_outcome::build_date;
      case 'T':
        options.weekly_mode = true;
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
