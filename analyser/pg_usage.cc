/*
 * Counts the uses of configured programs and remembers which callsigns were already met. Both
 * functions pair a list, in order of first arrival, with an index from the folded text to the
 * position in that list. The list keeps the first spelling, and entries must never be moved
 * without the index.
 */
#include "pg_usage.h"

#include "table_keys.h"

namespace morvek {

namespace {

constexpr std::size_t program_width = 8;

bool is_configured(const settings& config, std::string_view name) {
  for (const std::string& configured : config.pg_names)
    if (!configured.empty() && equal_ignoring_case(configured, name)) return true;
  return false;
}

}  // namespace

void record_pg_use(statistics_tables& tables, const settings& config,
                   std::string_view path_text) {
  // The program is the word after the first backslash, as " %8s" reads it:
  // white space skipped, then at most 8 characters up to the next white
  // space.
  const std::size_t backslash = path_text.find('\\');
  if (backslash == std::string_view::npos) return;
  std::size_t i = backslash + 1;
  while (i < path_text.size() && is_scan_space(path_text[i])) ++i;
  const std::size_t begin = i;
  while (i < path_text.size() && i - begin < program_width &&
         !is_scan_space(path_text[i]))
    ++i;
  const std::string_view name = path_text.substr(begin, i - begin);
  if (name.empty() || !is_configured(config, name)) return;

  std::string program(name);
  // Padded only after is_configured(), which compares the bare word.
  program.resize(program_width, ' ');  // "%-8s"
  std::string key = folded(program);
  auto found = tables.pg_index.find(key);
  if (found != tables.pg_index.end()) {
    ++tables.pg_list[found->second].uses;
    return;
  }
  tables.pg_list.push_back(pg_record{std::move(program), 1});
  // Must follow the push_back: size() - 1 is then the new record's position.
  tables.pg_index.emplace(std::move(key), tables.pg_list.size() - 1);
  ++tables.pg_count;
}

int mark_written(statistics_tables& tables, std::string_view callsign) {
  // size() is read before the append below, so it is the position the callsign will take.
  auto inserted = tables.written_index.emplace(folded(callsign), tables.written_calls.size());
  if (!inserted.second) return 0;
  tables.written_calls.emplace_back(callsign);
  return 1;
}

}  // namespace morvek
