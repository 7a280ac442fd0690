#include "extractor_run.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

#include "connection_table.h"
#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "input_file.h"
#include "options.h"
#include "output_file.h"
#include "record_reader.h"

namespace zentravo {

using edge::equal_ignoring_case;
using edge::find_ignoring_case;
using edge::strprintf;

namespace {

constexpr char input_name[] = "STATIS.DAT";

std::string path_in(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == "." || (!name.empty() && name[0] == '/')) return name;
  return directory + "/" + name;
}

// A listing named STATIS.DAT in some other letter case, beside the input,
// would be taken for the input by the next run, which looks the name up
// ignoring case: it is refused like the input itself.
bool mistaken_for_input(const std::string& directory, const std::string& output_name) {
  std::string::size_type slash = output_name.rfind('/');
  std::string base = slash == std::string::npos ? output_name : output_name.substr(slash + 1);
  if (!equal_ignoring_case(base, input_name)) return false;
  std::string output_directory =
      slash == std::string::npos ? directory
      : slash == 0              ? std::string("/")
                                : path_in(directory, output_name.substr(0, slash));
  if (output_directory.empty()) output_directory = ".";
  return edge::same_file(directory.empty() ? "." : directory, output_directory);
}

void tell_failure(console* failures, const std::string& what) {
  if (failures != nullptr) failures->print("zentravo: " + what + "\n");
}

// The directory as the sysop knows it: the current one by its full name.
std::string shown_directory(const std::string& directory) {
  std::error_code error;
  std::filesystem::path full =
      std::filesystem::absolute(directory.empty() ? "." : directory, error);
  if (error) return directory;
  full = full.lexically_normal();
  std::string text = full.string();
  if (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) text.pop_back();
  return text;
}

calendar_date today(const extractor_platform& platform) {
  calendar_date date;
  local_fields now;
  if (platform.zone.to_local(platform.clock.now(), now)) {
    date.year = static_cast<int16_t>(now.year);
    date.month = now.month;
    date.day = now.day;
  }
  return date;
}

// Reads the records and writes the entries of the period in file order;
// stops at Esc and at a write failure. The BBS writes a record when the
// connection ends, so one of the month may come after records of the next:
// the whole file is read.
void list_connections(const run_state& state, record_reader& records, keyboard& keys,
                      local_time_cache& times, connection_table& table, output_file& out) {
  connection_record record;
  while (records.next(record)) {
    if (keys.escape_pressed()) break;  // the record just read is not listed
    if (!state.total_mode &&
        (record.connect_time < state.window_start || record.connect_time >= state.window_end))
      continue;
    // The layout was decided before the first record came.
    table.add(record, records.fields(), times);
    if (out.failed()) break;
  }
}

}  // namespace

int run_extractor(const std::vector<std::string>& arguments, extractor_platform& platform) {
  console& screen = platform.screen;
  run_state state;
  std::string messages;
  arguments_outcome outcome = read_arguments(arguments, today(platform), state, messages);
  // --help and --version show their text alone; every other run begins
  // with the banner.
  if (outcome == arguments_outcome::help || outcome == arguments_outcome::version) {
    screen.print(messages);
    return 0;
  }
  screen.print(banner_text());
  screen.print(messages);
  if (outcome == arguments_outcome::usage) return 1;
  if (outcome == arguments_outcome::wrong_day) return 0;

  screen.print(period_line(state));
  compute_month_window(platform.zone, state);

  input_file input;
  std::optional<std::string> found = find_ignoring_case(platform.directory, input_name);
  if (!found) {
    screen.print("Non riesco ad aprire statis.dat\n");
    tell_failure(platform.failures, "no " + std::string(input_name) + ", in any letter case, in " +
                                        shown_directory(platform.directory));
    return 1;
  }
  const std::string input_path = path_in(platform.directory, *found);
  if (!input.open(input_path)) {
    const std::string reason = std::strerror(errno);
    screen.print("Non riesco ad aprire statis.dat\n");
    tell_failure(platform.failures, "cannot open " + input_path + ": " + reason);
    return 1;
  }

  output_file out;
  const std::string output_path = path_in(platform.directory, state.output_name);
  if (mistaken_for_input(platform.directory, state.output_name)) {
    screen.print("Non posso creare il file di log.\n");
    tell_failure(platform.failures, "cannot create " + output_path + ": that is the name of the " +
                                        "input, " + input_name + ", in any letter case");
    return 1;
  }
  const std::string write_error =
      strprintf("Errore nella scrittura del file %s\n", state.output_name.c_str());
  if (!out.create(output_path, input.fd())) {
    // A link that another user planted is not written through.
    screen.print(out.refused() ? write_error : "Non posso creare il file di log.\n");
    tell_failure(platform.failures, out.failure());
    return 1;
  }

  connection_table table(state, out);
  table.begin();
  record_reader records(input.fd());
  local_time_cache times(platform.zone);
  {
    std::unique_ptr<keyboard> keys = platform.open_keyboard();
    list_connections(state, records, *keys, times, table, out);
  }  // the terminal is itself again

  if (records.failed()) {
    // A listing cut short by a failing disk is not the month's list.
    screen.print(strprintf("Errore nella lettura del file %s\n", found->c_str()));
    tell_failure(platform.failures,
                 "reading " + input_path + ": " + std::strerror(records.error()));
    return 1;
  }
  table.finish();
  if (!out.flush()) {
    screen.print(write_error);
    tell_failure(platform.failures, out.failure());
    return 1;
  }
  screen.print(strprintf("\nLog analizzato, %ld Connessioni trovate.\n", table.connection_count()));
  if (!out.commit()) {
    screen.print(write_error);
    tell_failure(platform.failures, out.failure());
    return 1;
  }
  screen.print(strprintf("Fatto.\n  Le connessioni sono state salvate nel file %s\n",
                         state.output_name.c_str()));
  return 0;
}

int run_catching(const std::function<int()>& body, console& screen, console* failures) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // Nothing was put in place: the output file goes with its object.
    screen.print("Errore allocazione memoria.\n");
    tell_failure(failures, "out of memory");
  } catch (const std::exception& error) {
    screen.print("Errore interno.\n");
    tell_failure(failures, std::string("internal error: ") + error.what());
  } catch (...) {
    screen.print("Errore interno.\n");
    tell_failure(failures, "internal error");
  }
  return 1;
}

}  // namespace zentravo
