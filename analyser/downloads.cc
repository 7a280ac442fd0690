#include "downloads.h"

#include "table_keys.h"

namespace morvek {

namespace {

constexpr std::size_t name_width = 8;
constexpr std::size_t extension_width = 4;  // the dot and three characters
constexpr std::size_t key_width = 12;
constexpr std::size_t shortest_name = 3;

}  // namespace

dos_file_name split_dos_path(std::string_view path_text) {
  std::size_t begin = 0;
  while (begin < path_text.size() && path_text[begin] == ' ') ++begin;
  std::string_view text = path_text.substr(begin);

  std::size_t start = 0;
  std::size_t separator = text.find_last_of("\\/");
  if (separator != std::string_view::npos)
    start = separator + 1;
  else if (text.size() >= 2 && text[1] == ':')
    start = 2;  // drive prefix
  std::string_view element = text.substr(start);
  if (element == "." || element == "..") return {};

  // Only a dot of the last element starts the extension: a dot in a
  // directory name is followed by a separator, and one before a drive
  // colon is not part of the file name.
  dos_file_name file;
  std::size_t dot = element.rfind('.');
  if (dot == std::string_view::npos) dot = element.size();
  else file.extension = element.substr(dot, extension_width);
  file.name = element.substr(0, dot < name_width ? dot : name_width);
  return file;
}

void record_download(statistics_tables& tables, std::string_view path_text,
                     std::string_view entry) {
  const dos_file_name file = split_dos_path(path_text);
  if (file.name.size() < shortest_name) return;

  // "%-12s" of name and extension, which together hold at most 12.
  std::string file_name = file.name + file.extension;
  file_name.resize(key_width, ' ');

  // Every download counts for the file, whoever made it.
  std::size_t file_position;
  std::string file_key = folded(file_name);
  auto found_file = tables.file_index.find(file_key);
  if (found_file != tables.file_index.end()) {
    file_position = found_file->second;
    ++tables.file_list[file_position].downloads;
  } else {
    file_position = tables.file_list.size();
    tables.file_list.push_back(file_record{file_name, 1});
    tables.file_index.emplace(std::move(file_key), file_position);
  }

  // Downloads are kept per callsign and file, over all ports of the
  // station; a channel without a station keeps no download record.
  station_entry station;
  if (!scan_station_entry(entry, station)) return;
  std::string key = download_key(station.callsign, file_position);
  auto found = tables.download_index.find(key);
  if (found != tables.download_index.end()) {
    ++tables.download_list[found->second].downloads;
    return;
  }
  tables.download_list.push_back(
      download_record{std::string(station.callsign), std::move(file_name), 1});
  tables.download_index.emplace(std::move(key), tables.download_list.size() - 1);
}

}  // namespace morvek
