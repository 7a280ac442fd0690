#include "tables/sort_keys.h"

#include <algorithm>
#include <array>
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

// packed() of what a key must equal to take a name: the name, or its
// folded form.
uint64_t packed_form(std::string_view name, key_match match) {
  uint64_t value = 0;
  for (std::size_t i = 0; i < packed_width; ++i) {
    unsigned char c = i < name.size() ? static_cast<unsigned char>(name[i]) : 0u;
    if (match == key_match::ignore_case) c = static_cast<unsigned char>(edge::fold_ascii(static_cast<char>(c)));
    value = value << 8 | c;
  }
  return value;
}

// The folded form of a packed key, byte by byte.
uint64_t packed_form_of_packed(uint64_t key) {
  uint64_t value = 0;
  for (int shift = 56; shift >= 0; shift -= 8)
    value = value << 8 |
            static_cast<unsigned char>(edge::fold_ascii(static_cast<char>((key >> shift) & 0xFF)));
  return value;
}

// What a key must equal to take a name: the name, or its folded form.
std::string matched_form(std::string_view name, key_match match) {
  return match == key_match::ignore_case ? folded(name) : std::string(name);
}

}  // namespace

namespace {

// The radix sort of sort_by_number, for entries whose number `number_of`
// tells.
template <typename Entry, typename Number>
void radix_sort_by_number(std::vector<Entry>& entries, Number number_of) {
  if (entries.size() < 64) {
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
      return number_of(a) < number_of(b);
    });
    return;
  }
  // Least significant byte first, each pass stable; a byte that all the
  // numbers share is passed over. The counts of all eight bytes are made
  // in one reading of the entries, not one for each byte.
  std::vector<std::array<std::size_t, 256>> counts(8);
  for (auto& byte_counts : counts) byte_counts.fill(0);
  for (const Entry& entry : entries) {
    const uint64_t number = number_of(entry);
    for (int byte = 0; byte < 8; ++byte) ++counts[static_cast<std::size_t>(byte)][(number >> (8 * byte)) & 0xFF];
  }
  std::vector<Entry> other;
  for (int byte = 0; byte < 8; ++byte) {
    std::array<std::size_t, 256>& starts = counts[static_cast<std::size_t>(byte)];
    const int shift = 8 * byte;
    if (starts[(number_of(entries.front()) >> shift) & 0xFF] == entries.size()) continue;
    std::size_t at = 0;
    for (std::size_t& count : starts) {
      const std::size_t here = count;
      count = at;
      at += here;
    }
    if (other.empty()) other.resize(entries.size());
    for (const Entry& entry : entries) other[starts[(number_of(entry) >> shift) & 0xFF]++] = entry;
    entries.swap(other);
  }
}

}  // namespace

void sort_by_number(std::vector<std::pair<uint64_t, std::size_t>>& entries) {
  radix_sort_by_number(entries, [](const std::pair<uint64_t, std::size_t>& e) { return e.first; });
}

void sort_by_number(std::vector<numbered_position>& entries) {
  radix_sort_by_number(entries, [](const numbered_position& e) { return e.number(); });
}

void sort_numbers(std::vector<uint64_t>& numbers) {
  if (numbers.size() < 256) {
    std::sort(numbers.begin(), numbers.end());
    return;
  }
  // As sort_by_number, with no positions to carry: equal numbers are the
  // same, so the order among them does not matter.
  radix_sort_by_number(numbers, [](uint64_t number) { return number; });
}

key_order::key_order(std::vector<std::string> keys) : keys_(std::move(keys)) {
  // Keys of up to 8 bytes (callsigns, PG programs) are sorted as numbers.
  if (std::all_of(keys_.begin(), keys_.end(),
                  [](const std::string& k) { return fits_packed(k); })) {
    packed_ = true;
    packed_keys_.reserve(keys_.size());
    for (const std::string& key : keys_) packed_keys_.push_back(packed(key));
    std::sort(packed_keys_.begin(), packed_keys_.end());
    keys_.clear();
    return;
  }
  sort_strings();
}

key_order::key_order(const std::vector<std::string_view>& names, int width) {
  const std::size_t wide = width > 0 ? static_cast<std::size_t>(width) : 0;
  packed_ = wide <= packed_width &&
            std::all_of(names.begin(), names.end(), [](std::string_view n) { return fits_packed(n); });
  if (packed_) {
    // A blank in every byte that padding to the width fills.
    packed_keys_.reserve(names.size());
    for (std::string_view name : names) {
      uint64_t key = packed(name);
      for (std::size_t i = name.size(); i < wide; ++i) key |= uint64_t{' '} << (8 * (7 - i));
      packed_keys_.push_back(key);
    }
    std::sort(packed_keys_.begin(), packed_keys_.end());
    return;
  }
  keys_.reserve(names.size());
  for (std::string_view name : names) {
    std::string key(name);
    if (key.size() < wide) key.append(wide - key.size(), ' ');
    keys_.push_back(std::move(key));
  }
  sort_strings();
}

void key_order::sort_strings() {
  std::sort(keys_.begin(), keys_.end(), [](const std::string& a, const std::string& b) {
    return compare_keys(a.c_str(), b.c_str()) < 0;
  });
}

std::vector<std::size_t> key_order::walk_packed(const std::vector<std::string_view>& names,
                                                key_match match) const {
  // The names that a key may equal (a longer one, or one with a NUL, equals
  // none), grouped by their form; within a group, list order.
  std::vector<std::pair<uint64_t, std::size_t>> by_name;
  by_name.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    if (fits_packed(names[i])) by_name.emplace_back(packed_form(names[i], match), i);
  sort_by_number(by_name);
  std::vector<std::size_t> positions;
  positions.reserve(by_name.size());
  if (match == key_match::exact) {
    // Keys and names both in order: one walk along both.
    auto group = by_name.begin();
    for (uint64_t key : packed_keys_) {
      while (group != by_name.end() && group->first < key) ++group;
      for (auto it = group; it != by_name.end() && it->first == key; ++it)
        positions.push_back(it->second);
    }
    return positions;
  }
  for (uint64_t key : packed_keys_) {
    const uint64_t wanted = packed_form_of_packed(key);
    auto first = std::lower_bound(by_name.begin(), by_name.end(),
                                  std::pair<uint64_t, std::size_t>(wanted, 0));
    for (auto it = first; it != by_name.end() && it->first == wanted; ++it)
      positions.push_back(it->second);
  }
  return positions;
}

std::vector<std::size_t> key_order::walk(const std::vector<std::string_view>& names,
                                         key_match match) const {
  if (packed_) return walk_packed(names, match);
  std::vector<std::size_t> positions;
  positions.reserve(names.size());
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
