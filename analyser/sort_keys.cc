/*
 * Puts report keys in byte order and lists the positions of the names that match them. The
 * constructor sorts the keys once; walk then sorts its own index of the names and looks each key
 * up in it by binary search, so neither list is scanned per key.
 */
#include "sort_keys.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "text_format.h"

namespace morvek {

namespace {

// Only ASCII letters change, whatever the locale; bytes from 0x80 up stay as they are.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = fold(c);
  return result;
}

}  // namespace

int compare_keys(const char* first, const char* second) {
  // strcmp compares as unsigned char.
  return std::strcmp(first, second);
}

std::string section_key(const std::string& name, int width) {
  // Pads on the right with blanks; a name longer than width is kept whole, not cut.
  return strprintf("%-*s", width, name.c_str());
}

bool equal_ignore_case(std::string_view first, std::string_view second) {
  if (first.size() != second.size()) return false;
  for (std::size_t i = 0; i < first.size(); ++i)
    if (fold(first[i]) != fold(second[i])) return false;
  return true;
}

key_order::key_order(std::vector<std::string> keys) : keys_(std::move(keys)) {
  std::sort(keys_.begin(), keys_.end(), [](const std::string& a, const std::string& b) {
    return compare_keys(a.c_str(), b.c_str()) < 0;
  });
}

// Names that no key matches are left out, and keys equal after folding each repeat their names.
// Ignoring case, keys {"b", "A"} and names {"a", "B", "A"} give 0, 2, 1.
std::vector<std::size_t> key_order::walk(const std::vector<std::string_view>& names,
                                         key_match match) const {
  // The names grouped by what a key must equal to take them (the name, or its
  // folded form); within a group, list order.
  std::vector<std::pair<std::string, std::size_t>> by_name;
  by_name.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    by_name.emplace_back(match == key_match::ignore_case ? folded(names[i])
                                                         : std::string(names[i]),
                         i);
  // Pairs compare the position second, which keeps list order among equal names though std::sort
  // is not stable.
  std::sort(by_name.begin(), by_name.end());

  std::vector<std::size_t> positions;
  positions.reserve(names.size());
  for (const std::string& key : keys_) {
    std::string wanted = match == key_match::ignore_case ? folded(key) : key;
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
