#include "tables/table_keys.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace morvek {

using edge::equal_ignoring_case;
using edge::fold_ascii;

namespace {

bool is_call_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         c == ' ';
}

}  // namespace

bool scan_station_entry(std::string_view entry, station_entry& station) {
  std::size_t i = 0;
  const std::size_t n = entry.size();
  while (i < n && is_scan_space(entry[i])) ++i;
  const std::size_t call_begin = i;
  while (i < n && i - call_begin < 6 && is_call_char(entry[i])) ++i;
  if (i == call_begin) return false;
  std::string_view callsign = entry.substr(call_begin, i - call_begin);

  while (i < n && is_scan_space(entry[i])) ++i;
  bool negative = false;
  if (i < n && (entry[i] == '+' || entry[i] == '-')) {
    negative = entry[i] == '-';
    ++i;
  }
  if (i >= n || entry[i] < '0' || entry[i] > '9') return false;
  // Past 2^31 the value is out of range either way, so stop growing there.
  constexpr int64_t cap = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (; i < n && entry[i] >= '0' && entry[i] <= '9'; ++i)
    magnitude = std::min(cap, magnitude * 10 + (entry[i] - '0'));
  const int64_t value =
      std::clamp<int64_t>(negative ? -magnitude : magnitude,
                          std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max());
  station.callsign = callsign;
  station.port = static_cast<int32_t>(value);
  return true;
}

namespace {

// The folded callsign, a NUL and the bytes of `number`, made in one piece:
// for a callsign of up to 6 characters it stays in the short string buffer.
template <typename Number>
std::string callsign_number_key(std::string_view callsign, Number number) {
  std::string key(callsign.size() + 1 + sizeof number, '\0');
  for (std::size_t i = 0; i < callsign.size(); ++i) key[i] = fold_ascii(callsign[i]);
  std::memcpy(&key[callsign.size() + 1], &number, sizeof number);
  return key;
}

}  // namespace

std::string user_key(std::string_view callsign, int32_t port) {
  return callsign_number_key(callsign, port);
}

std::string download_key(std::string_view callsign, std::size_t file_position) {
  return callsign_number_key(callsign, file_position);
}

const user_record* find_user(const statistics_tables& tables,
                             std::string_view callsign, int32_t port) {
  auto found = tables.user_index.find(user_key(callsign, port));
  if (found != tables.user_index.end()) return &tables.user_list[found->second];
  // After a scan through user_entry_cache the index holds only the records
  // up to some point; the rest are walked.
  for (std::size_t i = tables.user_index.size(); i < tables.user_list.size(); ++i) {
    const user_record& record = tables.user_list[i];
    if (record.port == port && equal_ignoring_case(record.callsign, callsign)) return &record;
  }
  return nullptr;
}

}  // namespace morvek
