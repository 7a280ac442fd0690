/*
 * Counts uses of the configured programs that PG lines name, and keeps the set of callsigns
 * already marked as written. Both ways of counting cut the name out with program_name and add new
 * records through count_program, which finds them in pg_list by a padded, case-folded key in
 * pg_index. The cache raises a known record directly by its position, so one cache must stay with
 * one tables object and an unchanged config.
 */
#include "tables/pg_usage.h"

#include <cstring>

#include "tables/table_keys.h"

namespace morvek {

using edge::equal_ignoring_case;
using edge::folded;

namespace {

constexpr std::size_t program_width = 8;

bool is_configured(const settings& config, std::string_view name) {
  // The name arrives cut to 8 characters, so a longer configured name never matches.
  for (const std::string& configured : config.pg_names)
    if (!configured.empty() && equal_ignoring_case(configured, name)) return true;
  return false;
}

// The program name of a PG line, as " %8s" reads it after the first
// backslash: white space skipped, then at most 8 characters up to the next
// white space. Empty when there is none.
std::string_view program_name(std::string_view path_text) {
  const std::size_t backslash = path_text.find('\\');
  if (backslash == std::string_view::npos) return {};
  std::size_t i = backslash + 1;
  while (i < path_text.size() && is_scan_space(path_text[i])) ++i;
  const std::size_t begin = i;
  while (i < path_text.size() && i - begin < program_width && !is_scan_space(path_text[i])) ++i;
  return path_text.substr(begin, i - begin);
}

// Counts a use of a configured program `name`; the position of its record.
std::size_t count_program(statistics_tables& tables, std::string_view name) {
  std::string program(name);
  program.resize(program_width, ' ');  // "%-8s"
  // Folded before `program` is moved into the record, which keeps the first spelling: after
  // "Meteo", "METEO" finds the same record.
  std::string key = folded(program);
  auto found = tables.pg_index.find(key);
  if (found != tables.pg_index.end()) {
    ++tables.pg_list[found->second].uses;
    return found->second;
  }
  tables.pg_list.push_back(pg_record{std::move(program), 1});
  tables.pg_index.emplace(std::move(key), tables.pg_list.size() - 1);
  ++tables.pg_count;
  return tables.pg_list.size() - 1;
}

}  // namespace

void record_pg_use(statistics_tables& tables, const settings& config, std::string_view path_text) {
  const std::string_view name = program_name(path_text);
  if (name.empty() || !is_configured(config, name)) return;
  count_program(tables, name);
}

void pg_use_cache::record_pg_use(statistics_tables& tables, const settings& config,
                                 std::string_view path_text) {
  const std::string_view name = program_name(path_text);
  if (name.empty()) return;
  uint64_t bytes = 0;
  std::memcpy(&bytes, name.data(), name.size());  // at most 8
  // The top 8 bits of the product give 0 to 255, so the shift must change along with slot_count.
  slot& s = slots_[((bytes + name.size()) * 0x9E3779B97F4A7C15ull) >> 56];
  if (s.size == name.size() && s.name == bytes) {
    if (s.position != not_counted) ++tables.pg_list[s.position].uses;
    return;
  }
  // A miss overwrites whatever spelling held the slot; unconfigured names are remembered too, as
  // not_counted.
  s.name = bytes;
  s.size = static_cast<uint32_t>(name.size());
  s.position = is_configured(config, name) ? static_cast<uint32_t>(count_program(tables, name))
                                           : not_counted;
}

int mark_written(statistics_tables& tables, std::string_view callsign) {
  // The size before the append is the position the new callsign gets below.
  auto inserted = tables.written_index.emplace(folded(callsign), tables.written_calls.size());
  if (!inserted.second) return 0;
  tables.written_calls.emplace_back(callsign);
  return 1;
}

}  // namespace morvek
