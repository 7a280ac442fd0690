// The order in which the report sections list their records.
//
// A section gives every record of its own a key (the record's name padded
// with blanks to the section's width), sorts the keys by byte value and then,
// for each key from the smallest, lists every record whose name matches it,
// in list order. key_order does the same with one sort and one binary search
// per key instead of a walk of the whole list per key, so a port with tens of
// thousands of stations is listed at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "edge/ascii_case.h"

namespace morvek {

// Compares two keys as NUL-terminated strings, byte by byte as unsigned
// values: negative when `first` sorts before `second`, 0 when equal, positive
// after. A key that is a prefix of the other sorts first; case counts, so
// lower-case names sort after upper case and digits.
int compare_keys(const char* first, const char* second);

// The key of a record: its name left-justified and padded with blanks to
// `width` ("%-*s"); a longer name is kept whole.
std::string section_key(const std::string& name, int width);

// A name as the C string it is printed and compared as.
inline std::string_view c_text(const std::string& name) {
  return std::string_view(name.c_str());
}

enum class key_match { exact, ignore_case };

class key_order {
 public:
  // Sorts the keys of the section with compare_keys.
  explicit key_order(std::vector<std::string> keys);
  // The same with the keys of `names`, section_key of each with `width`:
  // keys of up to 8 bytes (every callsign) are made and sorted as numbers,
  // not as strings one by one.
  key_order(const std::vector<std::string_view>& names, int width);

  std::size_t size() const { return packed_ ? packed_keys_.size() : keys_.size(); }
  bool empty() const { return size() == 0; }

  // For each key in ascending order, the positions in `names` of every name
  // that matches the key, each run of positions in ascending order. `names`
  // are the names of the records a walk may take, in list order.
  std::vector<std::size_t> walk(const std::vector<std::string_view>& names,
                                key_match match) const;

 private:
  void sort_strings();
  std::vector<std::size_t> walk_packed(const std::vector<std::string_view>& names,
                                       key_match match) const;

  // Every key fits 8 bytes: they are held as numbers, whose order is that
  // of compare_keys; else as strings.
  bool packed_ = false;
  std::vector<uint64_t> packed_keys_;
  std::vector<std::string> keys_;
};

// Sorts (number, position) pairs by the number, pairs of the same number
// kept in their order: what std::stable_sort of them by the first member
// gives, in a few passes over them (a radix sort of the bytes that differ).
void sort_by_number(std::vector<std::pair<uint64_t, std::size_t>>& entries);

// A number and a 32-bit position in 12 bytes (a pair of them takes 16): the
// port of half a million stations sorts its callsigns with their positions
// in 6 MB and a copy of as much, not twice 8 MB.
struct numbered_position {
  uint32_t high = 0, low = 0;  // the number's upper and lower halves
  uint32_t position = 0;

  numbered_position() = default;
  numbered_position(uint64_t number, uint32_t at)
      : high(static_cast<uint32_t>(number >> 32)), low(static_cast<uint32_t>(number)), position(at) {}
  uint64_t number() const { return uint64_t{high} << 32 | low; }
  bool operator==(const numbered_position& other) const {
    return high == other.high && low == other.low && position == other.position;
  }
};

// The same sort (stable by the number) of numbered_positions.
void sort_by_number(std::vector<numbered_position>& entries);

// Sorts numbers as std::sort does, in a few passes over them.
void sort_numbers(std::vector<uint64_t>& numbers);

}  // namespace morvek
