#include "tables/sort_keys.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "edge/ascii_case.h"
#include "edge/text_format.h"

namespace morvek {

using edge::folded;

int compare_keys(const char* first, const char* second) {
  // strcmp compares as unsigned char.
  return std::strcmp(first, second);
}

std::string section_key(const std::string& name, int width) {
  // "%-*s", without a formatted write for each of many thousand records.
  std::string key(c_text(name));
  if (width > 0 && key.size() < static_cast<std::size_t>(width))
    key.append(static_cast<std::size_t>(width) - key.size(), ' ');
  return key;
}

namespace {

// A name of at most 8 bytes as a number whose order is that of the name's
// bytes as unsigned values, a shorter name before the longer ones it begins:
// the order of compare_keys, since a name holds no NUL.
constexpr std::size_t packed_width = 8;

uint64_t packed(std::string_view name) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < packed_width; ++i)
    value = value << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  return value;
}

bool fits_packed(std::string_view name) {
  return name.size() <= packed_width && name.find('\0') == std::string_view::npos;
}

// What a key must equal to take a name: the name, or its folded form.
std::string matched_form(std::string_view name, key_match match) {
  return match == key_match::ignore_case ? folded(name) : std::string(name);
}

}  // namespace

key_order::key_order(std::vector<std::string> keys) : keys_(std::move(keys)) {
  // Keys of up to 8 bytes (callsigns, PG programs) are sorted as numbers.
  if (std::all_of(keys_.begin(), keys_.end(),
                  [](const std::string& k) { return fits_packed(k); })) {
    std::vector<std::pair<uint64_t, std::size_t>> order;
    order.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) order.emplace_back(packed(keys_[i]), i);
    std::sort(order.begin(), order.end());
    std::vector<std::string> sorted;
    sorted.reserve(keys_.size());
    for (const auto& entry : order) sorted.push_back(std::move(keys_[entry.second]));
    keys_ = std::move(sorted);
    return;
  }
  std::sort(keys_.begin(), keys_.end(), [](const std::string& a, const std::string& b) {
    return compare_keys(a.c_str(), b.c_str()) < 0;
  });
}

std::vector<std::size_t> key_order::walk(const std::vector<std::string_view>& names,
                                         key_match match) const {
  std::vector<std::size_t> positions;
  positions.reserve(names.size());
  // The names grouped by what a key must equal to take them; within a
  // group, list order (the position breaks ties).
  const bool small =
      std::all_of(names.begin(), names.end(), fits_packed) &&
      std::all_of(keys_.begin(), keys_.end(), [](const std::string& k) { return fits_packed(k); });
  if (small) {
    std::vector<std::pair<uint64_t, std::size_t>> by_name;
    by_name.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
      by_name.emplace_back(packed(matched_form(names[i], match)), i);
    std::sort(by_name.begin(), by_name.end());
    for (const std::string& key : keys_) {
      const uint64_t wanted = packed(matched_form(key, match));
      auto first = std::lower_bound(by_name.begin(), by_name.end(),
                                    std::pair<uint64_t, std::size_t>(wanted, 0));
      for (auto it = first; it != by_name.end() && it->first == wanted; ++it)
        positions.push_back(it->second);
    }
    return positions;
  }

  std::vector<std::pair<std::string, std::size_t>> by_name;
  by_name.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    by_name.emplace_back(matched_form(names[i], match), i);
  std::sort(by_name.begin(), by_name.end());
  for (const std::string& key : keys_) {
    std::string wanted = matched_form(key, match);
    auto first = std::lower_bound(
        by_name.begin(), by_name.end(), wanted,
        [](const std::pair<std::string, std::size_t>& entry, const std::string& value) {
          return entry.first < value;
        });
    for (auto it = first; it != by_name.end() && it->first == wanted; ++it)
      positions.push_back(it->second);
  }
  return positions;
}

}  // namespace morvek
