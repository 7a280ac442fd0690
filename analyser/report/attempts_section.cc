#include "report/attempts_section.h"

#include <cstdint>
#include <unordered_map>

#include "edge/text_fields.h"
#include "edge/text_format.h"
#include "report/port_section.h"
#include "tables/sort_keys.h"
#include "tables/table_keys.h"

namespace morvek {

using edge::appendf;
using edge::fold_ascii;
using edge::folded;

std::vector<std::vector<std::size_t>> downloads_of_calls(
    const statistics_tables& tables, const std::vector<std::string_view>& callsigns) {
  std::vector<std::vector<std::size_t>> downloads(callsigns.size());
  std::unordered_map<std::string, std::vector<std::size_t>*> wanted;
  for (std::size_t i = 0; i < callsigns.size(); ++i)
    if (!callsigns[i].empty()) wanted.emplace(folded(callsigns[i]), &downloads[i]);
  if (wanted.empty()) return downloads;
  // The wanted callsigns of up to 7 bytes also by their folded bytes and
  // their length packed into a number, which a record's callsign is
  // compared as without making a string of it.
  std::unordered_map<uint64_t, std::vector<std::size_t>*> wanted_packed;
  auto pack = [](std::string_view call, uint64_t& key) {
    if (call.size() >= sizeof key) return false;
    key = 0;
    for (char c : call) key = key << 8 | static_cast<unsigned char>(fold_ascii(c));
    key = key << 8 | call.size();
    return true;
  };
  for (const auto& [call, records] : wanted)
    if (uint64_t key; pack(call, key)) wanted_packed.emplace(key, records);
  const std::vector<download_record>& list = tables.download_list;
  // One record's callsign is usually the same as the one before it, or
  // about as often another's: the last answer is kept.
  std::string key, last_key;
  uint64_t number = 0, last_number = 0;
  bool last_packed = false;
  std::vector<std::size_t>* last = nullptr;
  for (std::size_t position = 0; position < list.size(); ++position) {
    const std::string_view call = c_text(list[position].callsign);
    if (pack(call, number)) {
      if (position == 0 || !last_packed || number != last_number) {
        auto found = wanted_packed.find(number);
        last = found == wanted_packed.end() ? nullptr : found->second;
        last_number = number;
        last_packed = true;
      }
    } else {
      key.assign(call);
      for (char& c : key) c = fold_ascii(c);
      if (position == 0 || last_packed || key != last_key) {
        auto found = wanted.find(key);
        last = found == wanted.end() ? nullptr : found->second;
        last_key = key;
        last_packed = false;
      }
    }
    if (last != nullptr) last->push_back(position);
  }
  // A callsign given twice (in another case) has the records of both.
  for (std::size_t i = 0; i < callsigns.size(); ++i)
    if (!callsigns[i].empty()) downloads[i] = *wanted[folded(callsigns[i])];
  return downloads;
}

void write_attempts(std::string& out, const settings& config,
                    const statistics_tables& tables, output_state& output,
                    std::string_view callsign) {
  write_attempts(out, config, tables, output, callsign,
                 downloads_of_calls(tables, {callsign}).front());
}

void write_attempts(std::string& out, const settings& config, const statistics_tables& tables,
                    output_state& output, std::string_view callsign,
                    const std::vector<std::size_t>& downloads) {
  if (callsign.empty() || is_excluded_call(config, callsign)) return;
  int64_t files = 0, attempts = 0;
  int row = 0;
  for (std::size_t position : downloads) {
    const download_record& download = tables.download_list[position];
    if (!output.attempts_heading_written) {
      appendf(out,
              "\n\n          Elenco utenti che hanno superato %d tentativi di download\n",
              config.attempt_limit);
      output.attempts_heading_written = true;
    }
    if (files == 0) appendf(out, "\n  %s:\n  ", download.callsign.c_str());
    ++files;
    if (++row > 4) {
      out += "\n  ";
      row = 1;
    }
    // appendf(out, " %-12s > %-3d", file_name, downloads), field by field
    // (edge/text_fields.h and its tests).
    edge::field_writer line(out);
    line.text(" ", 1);
    line.string(c_text(download.file_name), -12);
    line.text(" > ", 3);
    line.integer(download.downloads, -3);
    attempts += download.downloads;
  }
  if (files > 0)
    appendf(out, "\n  File prelevati: %lld,    Tentativi download: %lld\n",
            static_cast<long long>(files), static_cast<long long>(attempts));
}

}  // namespace morvek
