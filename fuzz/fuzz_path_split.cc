// The DOS path split of the download lines, and the file key built from it.
//
// Input: the text after the event code. The split must agree with a
// reading of the rule written out on its own here: leading blanks skipped;
// the name starts after the last '\' or '/', else after a drive colon in
// the second place; the extension runs from the last dot of that element,
// cut to 4 characters with the dot; the name is cut to 8; "." and ".." name
// nothing. The key that record_download makes is always 12 characters, is
// counted once in file_list and, for a station, once in download_list.
#include <string>

#include "fuzz_check.h"
#include "state.h"
#include "tables/downloads.h"
#include "tables/table_keys.h"

namespace {

using namespace morvek;

dos_file_name reference_split(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\\' || text[i] == '/') start = i + 1;
  if (start == 0 && text.size() >= 2 && text[1] == ':') start = 2;
  const std::string_view element = text.substr(start);
  dos_file_name out;
  if (element == "." || element == "..") return out;
  std::size_t dot = std::string_view::npos;
  for (std::size_t i = 0; i < element.size(); ++i)
    if (element[i] == '.') dot = i;
  std::string_view name = element;
  if (dot != std::string_view::npos) {
    out.extension = std::string(element.substr(dot, 4));
    name = element.substr(0, dot);
  }
  out.name = std::string(name.substr(0, 8));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const dos_file_name got = split_dos_path(text);
  const dos_file_name want = reference_split(text);
  FUZZ_CHECK(got.name == want.name && got.extension == want.extension,
             "'%s' split into '%s' '%s', expected '%s' '%s'", fuzzing::visible(text).c_str(),
             fuzzing::visible(got.name).c_str(), fuzzing::visible(got.extension).c_str(),
             fuzzing::visible(want.name).c_str(), fuzzing::visible(want.extension).c_str());
  FUZZ_CHECK(got.name.find_first_of("\\/") == std::string::npos &&
                 got.extension.find_first_of("\\/") == std::string::npos,
             "a separator in the name or the extension");

  // Twice by one station, once by a channel without one.
  statistics_tables tables;
  record_download(tables, text, "QZ9ZZZ 1");
  record_download(tables, text, "qz9zzz 2");
  record_download(tables, text, "");
  if (got.name.size() < 3) {
    FUZZ_CHECK(tables.file_list.empty() && tables.download_list.empty(),
               "a name of fewer than 3 characters was counted");
    return 0;
  }
  FUZZ_CHECK(tables.file_list.size() == 1 && tables.file_list[0].downloads == 3,
             "file_list: %zu records", tables.file_list.size());
  FUZZ_CHECK(tables.download_list.size() == 1 && tables.download_list[0].downloads == 2 &&
                 tables.download_list[0].callsign == "QZ9ZZZ",
             "download_list: %zu records", tables.download_list.size());
  std::string key = got.name + got.extension;
  key.resize(12, ' ');
  FUZZ_CHECK(tables.file_list[0].file_name == key && tables.download_list[0].file_name == key,
             "key '%s', expected '%s'", fuzzing::visible(tables.file_list[0].file_name).c_str(),
             fuzzing::visible(key).c_str());
  return 0;
}
