#include "tables/downloads.h"

#include <algorithm>
#include <cstring>

#include "edge/prefetch.h"
#include "tables/list_growth.h"
#include "tables/table_keys.h"

namespace morvek {

using edge::folded;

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

namespace {

// The position in file_list of the file of a download record.
std::size_t file_position_of(const statistics_tables& tables, const download_record& record) {
  return tables.file_index.find(folded(record.file_name))->second;
}

}  // namespace

void record_download(statistics_tables& tables, std::string_view path_text,
                     std::string_view entry) {
  // A scan through download_cache leaves download_index behind; it holds
  // the records of the list up to some point, and is brought in step here.
  for (std::size_t i = tables.download_index.size(); i < tables.download_list.size(); ++i) {
    const download_record& record = tables.download_list[i];
    tables.download_index.emplace(download_key(record.callsign, file_position_of(tables, record)),
                                  i);
  }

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

namespace {

constexpr std::size_t path_slots = 4096;
constexpr std::size_t entry_slots = 16384;

uint64_t mixed(uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDull;
  return value ^ (value >> 33);
}

// A hash of a download path, taken 8 bytes at a time.
uint64_t text_hash(std::string_view text) {
  uint64_t hash = text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  if (i < text.size()) {
    hash = (hash ^ tail_word(text, i)) * 0x9E3779B97F4A7C15ull;
  }
  return mixed(hash);
}

// The folded callsign as a number, when it has 1 to 8 bytes and no NUL:
// then no two callsigns give the same number, and none gives 0.
bool packed_call(std::string_view callsign, uint64_t& call) {
  if (callsign.empty() || callsign.size() > sizeof call) return false;
  call = 0;
  for (char c : callsign) {
    if (c == '\0') return false;
    call = call << 8 | static_cast<unsigned char>(edge::fold_ascii(c));
  }
  return true;
}

}  // namespace

download_cache::download_cache()
    : paths_(path_slots), entries_(entry_slots), stations_(1024) {}

std::size_t download_cache::station_number(std::string_view callsign) {
  uint64_t call;
  if (!packed_call(callsign, call)) {
    auto added = long_stations_.try_emplace(folded(callsign), next_number_);
    if (added.second) ++next_number_;
    return added.first->second;
  }
  if ((station_count_ + 1) * 2 > stations_.size()) {
    std::vector<station_slot> old(stations_.size() * 2);
    old.swap(stations_);
    const std::size_t mask = stations_.size() - 1;
    for (const station_slot& slot : old) {
      if (slot.call == 0) continue;
      std::size_t i = mixed(slot.call) & mask;
      while (stations_[i].call != 0) i = (i + 1) & mask;
      stations_[i] = slot;
    }
  }
  const std::size_t mask = stations_.size() - 1;
  std::size_t i = mixed(call) & mask;
  for (; stations_[i].call != 0; i = (i + 1) & mask)
    if (stations_[i].call == call) return stations_[i].number;
  stations_[i] = station_slot{call, static_cast<uint32_t>(next_number_)};
  ++station_count_;
  return next_number_++;
}

// The file of `path_text`, its record counted or made; its file_position
// is no_file when the name is too short to count.
const download_cache::path_slot& download_cache::file_of(statistics_tables& tables,
                                                         std::string_view path_text) {
  if (path_text.empty() || path_text.size() > kept_path) {
    count_file(tables, path_text, long_path_);
    return long_path_;
  }
  path_slot& slot = paths_[text_hash(path_text) & (path_slots - 1)];
  if (slot.size == path_text.size() &&
      std::memcmp(slot.path, path_text.data(), path_text.size()) == 0) {
    if (slot.file_position != no_file) ++tables.file_list[slot.file_position].downloads;
    return slot;
  }
  slot.size = static_cast<uint32_t>(path_text.size());
  std::memcpy(slot.path, path_text.data(), path_text.size());
  count_file(tables, path_text, slot);
  return slot;
}

// The file of `path_text` into `slot`, its record counted or made.
void download_cache::count_file(statistics_tables& tables, std::string_view path_text,
                                path_slot& slot) {
  slot.file_position = no_file;
  const dos_file_name file = split_dos_path(path_text);
  if (file.name.size() < shortest_name) return;
  std::string file_name = file.name + file.extension;
  file_name.resize(key_width, ' ');
  std::memcpy(slot.file_name, file_name.data(), key_width);
  std::string file_key = folded(file_name);
  auto found = tables.file_index.find(file_key);
  if (found != tables.file_index.end()) {
    slot.file_position = static_cast<uint32_t>(found->second);
    ++tables.file_list[found->second].downloads;
  } else {
    slot.file_position = static_cast<uint32_t>(tables.file_list.size());
    tables.file_list.push_back(file_record{std::move(file_name), 1});
    tables.file_index.emplace(std::move(file_key), slot.file_position);
  }
}

// The number of the station of `entry` (its callsign compared ignoring
// case, whatever the port); false when the entry names none.
// `channel` is -1 for none.
bool download_cache::station_of(std::string_view entry, int32_t channel, std::size_t& station) {
  uint64_t text = 0;
  if (entry.empty() || entry.size() > sizeof text) {
    station_entry scanned;
    if (!scan_station_entry(entry, scanned)) return false;
    station = station_number(scanned.callsign);
    return true;
  }
  text = tail_word(entry, 0);
  const uint32_t size = static_cast<uint32_t>(entry.size());
  entry_slot* on_channel =
      channel >= 0 && channel < channel_count ? &channels_[static_cast<std::size_t>(channel)]
                                              : nullptr;
  if (on_channel != nullptr && on_channel->size == size && on_channel->text == text) {
    station = on_channel->station;
    return true;
  }
  entry_slot& slot = entries_[mixed(text + entry.size()) & (entry_slots - 1)];
  if (slot.size != size || slot.text != text) {
    station_entry scanned;
    if (!scan_station_entry(entry, scanned)) return false;
    slot = entry_slot{text, size, static_cast<uint32_t>(station_number(scanned.callsign))};
  }
  station = slot.station;
  if (on_channel != nullptr) *on_channel = slot;
  return true;
}

namespace {

// The first slot to look at of a file in a station's table of `mask` + 1.
std::size_t file_slot_of(uint32_t file, std::size_t mask) {
  return static_cast<std::size_t>((file * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}

}  // namespace

uint32_t* download_cache::find_record(std::size_t station, std::size_t file_position) {
  if (station >= records_.size()) return nullptr;
  std::vector<file_slot>& slots = records_[station].slots;
  if (slots.empty()) return nullptr;
  const uint32_t file = static_cast<uint32_t>(file_position + 1);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = file_slot_of(file, mask);; i = (i + 1) & mask) {
    if (slots[i].file == file) return &slots[i].position;
    if (slots[i].file == 0) return nullptr;
  }
}

void download_cache::add_record(const record_slot& record) {
  const std::size_t station = record.station - 1;
  if (station >= records_.size()) records_.resize(std::max(station + 1, records_.size() * 2));
  station_files& files = records_[station];
  if ((files.count + 1) * 2 > files.slots.size()) {
    std::vector<file_slot> old(files.slots.empty() ? 4 : files.slots.size() * 2);
    old.swap(files.slots);
    const std::size_t mask = files.slots.size() - 1;
    for (const file_slot& slot : old) {
      if (slot.file == 0) continue;
      std::size_t i = file_slot_of(slot.file, mask);
      while (files.slots[i].file != 0) i = (i + 1) & mask;
      files.slots[i] = slot;
    }
  }
  const uint32_t file = record.file_position + 1;
  const std::size_t mask = files.slots.size() - 1;
  std::size_t i = file_slot_of(file, mask);
  while (files.slots[i].file != 0) i = (i + 1) & mask;
  files.slots[i] = file_slot{file, record.position};
  ++files.count;
  ++record_count_;
}

download_cache::look_ahead download_cache::ask_for_path(std::string_view path_text,
                                                        std::string_view entry,
                                                        int32_t channel) const {
  // The slots are asked for, not read: read here, they would be the wait
  // this is meant to hide. A path or entry too long for a slot is found
  // without one.
  look_ahead ahead;
  ahead.path = path_text;
  ahead.channel = channel;
  if (!path_text.empty() && path_text.size() <= kept_path) {
    ahead.path_slot = static_cast<uint32_t>(text_hash(path_text) & (path_slots - 1));
    const char* slot = reinterpret_cast<const char*>(&paths_[ahead.path_slot]);
    edge::prefetch(slot);
    edge::prefetch(slot + sizeof(path_slot) - 1);
  }
  if (!entry.empty() && entry.size() <= sizeof ahead.entry_text) {
    ahead.entry_text = tail_word(entry, 0);
    ahead.entry_size = static_cast<uint32_t>(entry.size());
    ahead.entry_slot = static_cast<uint32_t>(mixed(ahead.entry_text + entry.size()) &
                                             (entry_slots - 1));
    edge::prefetch(&entries_[ahead.entry_slot]);
  }
  return ahead;
}

void download_cache::ask_for_station(look_ahead& ahead) const {
  if (ahead.path_slot == UINT32_MAX || ahead.entry_slot == UINT32_MAX) return;
  const path_slot& path = paths_[ahead.path_slot];
  if (path.size != ahead.path.size() || path.file_position == no_file ||
      std::memcmp(path.path, ahead.path.data(), ahead.path.size()) != 0)
    return;
  // The station as station_of finds it: on the channel, else in the
  // entry's slot.
  const entry_slot* slot = &entries_[ahead.entry_slot];
  if (ahead.channel >= 0 && ahead.channel < channel_count) {
    const entry_slot& on_channel = channels_[static_cast<std::size_t>(ahead.channel)];
    if (on_channel.size == ahead.entry_size && on_channel.text == ahead.entry_text)
      slot = &on_channel;
  }
  if (slot->size != ahead.entry_size || slot->text != ahead.entry_text) return;
  if (slot->station >= records_.size()) return;
  ahead.station = slot->station;
  ahead.file = path.file_position + 1;
  edge::prefetch(&records_[ahead.station]);
}

void download_cache::ask_for_file(const look_ahead& ahead) const {
  if (ahead.station >= records_.size()) return;
  const std::vector<file_slot>& slots = records_[ahead.station].slots;
  if (!slots.empty()) edge::prefetch(&slots[file_slot_of(ahead.file, slots.size() - 1)]);
}

void download_cache::ask_for_count(const statistics_tables& tables,
                                   const look_ahead& ahead) const {
  if (ahead.station >= records_.size()) return;
  const std::vector<file_slot>& slots = records_[ahead.station].slots;
  if (slots.empty()) return;
  const std::size_t mask = slots.size() - 1;
  // The first slots of the file's run, on the line asked for.
  std::size_t i = file_slot_of(ahead.file, mask);
  for (int probe = 0; probe < 4; ++probe, i = (i + 1) & mask) {
    if (slots[i].file == 0) return;
    if (slots[i].file == ahead.file) {
      if (slots[i].position < tables.download_list.size())
        edge::prefetch_for_write(&tables.download_list[slots[i].position].downloads);
      return;
    }
  }
}

void download_cache::record_download(statistics_tables& tables, std::string_view path_text,
                                     std::string_view entry) {
  record_download(tables, path_text, entry, -1);
}

void download_cache::record_download(statistics_tables& tables, std::string_view path_text,
                                     std::string_view entry, int32_t channel) {
  // Records that the plain record_download made since are learnt first.
  for (std::size_t i = record_count_; i < tables.download_list.size(); ++i) {
    const download_record& record = tables.download_list[i];
    const std::size_t station = station_number(record.callsign);
    add_record(record_slot{static_cast<uint32_t>(station + 1),
                           static_cast<uint32_t>(file_position_of(tables, record)),
                           static_cast<uint32_t>(i)});
  }

  const path_slot& file = file_of(tables, path_text);
  if (file.file_position == no_file) return;
  std::size_t station;
  if (!station_of(entry, channel, station)) return;
  if (uint32_t* position = find_record(station, file.file_position)) {
    ++tables.download_list[*position].downloads;
    return;
  }
  // A new record keeps the callsign and the file name as this event spells
  // them.
  station_entry scanned;
  scan_station_entry(entry, scanned);
  if (tables.download_list.size() == tables.download_list.capacity())
    make_room(tables.download_list);
  tables.download_list.push_back(download_record{
      std::string(scanned.callsign), std::string(file.file_name, key_width), 1});
  add_record(record_slot{static_cast<uint32_t>(station + 1),
                         static_cast<uint32_t>(file.file_position),
                         static_cast<uint32_t>(tables.download_list.size() - 1)});
}

}  // namespace morvek
