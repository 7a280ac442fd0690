/*
 * Prints the two counted lists, files and PG programs, as framed tables of four entries a row.
 * Each writer first takes a walk of its list: the record indexes in name order, with the greatest
 * count and its holder gathered along that order. The rows then follow those indexes, so the lists
 * themselves are neither sorted nor copied.
 */
#include "report/download_section.h"

#include <cstdint>
#include <vector>

#include "edge/text_format.h"
#include "report/report_boxes.h"
#include "tables/sort_keys.h"

namespace morvek {

using edge::appendf;

namespace {

// name_of must return a reference into the record: names holds views, which would dangle if it
// returned a temporary string.
template <typename Record, typename Name, typename Count>
counted_walk walk_counted(const std::vector<Record>& list, int width, Name name_of,
                          Count count_of) {
  std::vector<std::string_view> names;
  names.reserve(list.size());
  for (const Record& record : list) names.push_back(c_text(name_of(record)));
  counted_walk walk;
  // The key of each record is its name padded to the width.
  walk.order = key_order(names, width).walk(names, key_match::ignore_case);
  // Ties stay with the name that sorts first.
  for (std::size_t index : walk.order) {
    const Record& record = list[index];
    // Only a strictly greater count replaces the holder, so of 3 and 3 the first stays. While most
    // is below 1 any record replaces it, so a list of zeros ends with its last name.
    if (count_of(record) > walk.most || walk.most < 1) {
      walk.most = count_of(record);
      walk.holder = name_of(record);
    }
  }
  return walk;
}

const std::string& four_column_box() {
  // Four columns of 18 and the three joints between them make the 75 of footer_box.
  static const std::string line =
      box_line('\xda', '\xc4', '\xc2', '\xbf', {18, 18, 18, 18});
  return line;
}

const std::string& footer_box() {
  static const std::string line = box_line('\xc6', '\xcd', '\xcd', '\xb5', {75});
  return line;
}

}  // namespace

counted_walk file_walk(const statistics_tables& tables) {
  return walk_counted(
      tables.file_list, 12,
      [](const file_record& file) -> const std::string& { return file.file_name; },
      [](const file_record& file) { return file.downloads; });
}

counted_walk pg_walk(const statistics_tables& tables) {
  return walk_counted(
      tables.pg_list, 8, [](const pg_record& pg) -> const std::string& { return pg.program; },
      [](const pg_record& pg) { return pg.uses; });
}

void write_download_stats(std::string& out, const statistics_tables& tables) {
  const std::vector<file_record>& files = tables.file_list;
  if (files.empty()) return;
  const counted_walk walk = file_walk(tables);

  out += "\n\n                         Statistica prelievi file:\n";
  out += four_column_box();
  out += "    Nome file, # pr.   Nome file, # pr.   Nome file, # pr.   Nome file, # pr.\n";
  int row = 0;
  for (std::size_t index : walk.order) {
    // The fifth entry opens a new row; the last row is closed after the loop.
    if (++row > 4) {
      out += '\n';
      row = 1;
    }
    // 3 + 12 + 1 + 3 characters make 19, a column of 18 and its border.
    appendf(out, "   %-12s %3d", files[index].file_name.c_str(), files[index].downloads);
  }
  out += '\n';
  out += footer_box();
  appendf(out, "      Numero file : %zu,   file piu' prelevato : %s per %d volte\n",
          walk.order.size(), walk.holder.c_str(), walk.most);
  out += bottom_box_line();
}

void write_pg_stats(std::string& out, const statistics_tables& tables) {
  const std::vector<pg_record>& programs = tables.pg_list;
  if (programs.empty()) return;
  const counted_walk walk = pg_walk(tables);

  out += "\n\n                         Statistica uso programmi PG:\n";
  out += four_column_box();
  out += "    Nome PG,  uso      Nome PG,  uso      Nome PG,  uso      Nome PG,  uso\n";
  int row = 0;
  for (std::size_t index : walk.order) {
    if (++row > 4) {
      out += '\n';
      row = 1;
    }
    appendf(out, "    %-8s  %-3d  ", programs[index].program.c_str(), programs[index].uses);
  }
  out += '\n';
  out += footer_box();
  appendf(out, "                    PG piu' richiesto : %s per %d volte\n", walk.holder.c_str(),
          walk.most);
  out += bottom_box_line();
}

}  // namespace morvek
