/*
 * Checks the sorting and matching of record keys, on a few fixed cases but mostly against a
 * slower, plainer computation of the same answer. Random name lists go through key_order and
 * through walk_per_key, a nested loop over keys and names, and the two position lists must be
 * equal. The number sorts are held against std::stable_sort and std::sort in the same way. The
 * generators have fixed seeds, so a failing round comes back on the next run.
 */
#include "tables/sort_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace morvek {

using edge::equal_ignoring_case;

namespace {

// strcmp promises only the sign of its result, not its size, so results are reduced to -1, 0 or 1
// before they are compared.
int sign(int value) { return (value > 0) - (value < 0); }

TEST(CompareKeys, ByteOrder) {
  struct {
    const char* first;
    const char* second;
    int expected;
  } cases[] = {
      {"QA1ABC", "QA1ABC", 0},   {"QA1ABC", "QA9BBS", -1},
      {"QB3Q  ", "QA9BBS", 1},   {"AB", "ABC", -1},          // a prefix sorts first
      {"ABC", "AB", 1},          {"", "A", -1},
      {"Z9      ", "echo    ", -1},                           // upper case before lower
      {"9ZZ", "AAA", -1},        {"QA1 ", "QA1A", -1},        // blank before letters
      {"\x7f", "\x80", -1},      {"\xff", "z", 1},            // bytes are unsigned
  };
  for (const auto& c : cases)
    EXPECT_EQ(sign(compare_keys(c.first, c.second)), c.expected)
        << c.first << " / " << c.second;
}

TEST(SectionKey, PadsToTheWidth) {
  EXPECT_EQ(section_key("AB1C", 6), "AB1C  ");
  EXPECT_EQ(section_key("README.TXT  ", 12), "README.TXT  ");
  EXPECT_EQ(section_key("ECHO", 8), "ECHO    ");
  EXPECT_EQ(section_key("LONGER_THAN", 6), "LONGER_THAN");
}

// "[" and "{" differ by 0x20, as do 0xC0 and 0xE0, just like "A" and "a"; folding by that bit
// alone would make them equal.
TEST(EqualIgnoreCase, AsciiLettersOnly) {
  EXPECT_TRUE(equal_ignoring_case("qa1abc", "QA1ABC"));
  EXPECT_TRUE(equal_ignoring_case("", ""));
  EXPECT_FALSE(equal_ignoring_case("QA1AB ", "QA1AB"));  // trailing blanks count
  EXPECT_FALSE(equal_ignoring_case("\xe0", "\xc0"));     // not ASCII: exact
  EXPECT_FALSE(equal_ignoring_case("[", "{"));
}

// The walk as the report describes it: for each sorted key, the whole list
// from its head.
std::vector<std::size_t> walk_per_key(std::vector<std::string> keys,
                                      const std::vector<std::string>& names,
                                      key_match match) {
  // std::sort may reorder equal keys, which does no harm here: the keys hold no NUL, so keys that
  // compare equal are the same string.
  std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return compare_keys(a.c_str(), b.c_str()) < 0;
  });
  // A key listed twice takes its records twice, and key_order has to repeat them likewise.
  std::vector<std::size_t> taken;
  for (const std::string& key : keys)
    for (std::size_t i = 0; i < names.size(); ++i)
      if (match == key_match::exact ? names[i] == key : equal_ignoring_case(names[i], key))
        taken.push_back(i);
  return taken;
}

TEST(KeyOrder, TakesWhatAWalkPerKeyTakes) {
  // Random lists with names in both cases, repeated names, names without a
  // key and keys without a name: the order must be that of the plain walk.
  std::mt19937 random(4711);
  const char letters[] = "aAbB1 ";
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> names, keys;
    int count = static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
      std::string name;
      for (int j = 0; j < 3; ++j) name += letters[random() % 6];
      names.push_back(name);
      if (random() % 4 != 0) keys.push_back(name);
      if (random() % 8 == 0) keys.push_back("Bb1");
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    for (key_match match : {key_match::exact, key_match::ignore_case}) {
      EXPECT_EQ(key_order(keys).walk(views, match), walk_per_key(keys, names, match))
          << "round " << round;
    }
  }
}

TEST(KeyOrder, ManyKeys) {
  std::vector<std::string> names;
  for (int i = 4999; i >= 0; --i) names.push_back(std::to_string(100000 + i));
  std::vector<std::string_view> views(names.begin(), names.end());
  key_order order(names);
  EXPECT_EQ(order.size(), 5000u);
  std::vector<std::size_t> walk = order.walk(views, key_match::exact);
  ASSERT_EQ(walk.size(), 5000u);
  // The names fall from 104999 to 100000, so the smallest key belongs to position 4999 and the
  // largest to position 0.
  for (std::size_t i = 0; i < walk.size(); ++i) EXPECT_EQ(walk[i], 4999 - i);
}

// Names and keys of every length, the short ones sorted as numbers and
// the long ones as strings, and lists that mix both.
TEST(KeyOrder, TakesWhatAWalkPerKeyTakesAtEveryLength) {
  std::mt19937 random(1031);
  const char letters[] = "aAzZ09 .~\x80\xff";
  for (int round = 0; round < 300; ++round) {
    // With 8 the keys always fit the packed form, as the padding width is at most 8 too. With 9 or
    // 14 a single longer key switches the whole key_order to strings, while a list that draws none
    // stays packed and has to pass over the longer names.
    const std::size_t longest = round % 3 == 0 ? 8 : round % 3 == 1 ? 14 : 9;
    std::vector<std::string> names, keys;
    int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::string name(random() % (longest + 1), ' ');
      // Leaves out the literal's terminating NUL: compare_keys would stop at it, so two different
      // keys could compare equal.
      for (char& c : name) c = letters[random() % (sizeof letters - 1)];
      names.push_back(name);
      if (random() % 4 != 0) keys.push_back(section_key(name, static_cast<int>(random() % 9)));
      if (random() % 8 == 0) keys.push_back(name);
    }
    std::vector<std::string_view> views(names.begin(), names.end());
    for (key_match match : {key_match::exact, key_match::ignore_case}) {
      EXPECT_EQ(key_order(keys).walk(views, match), walk_per_key(keys, names, match))
          << "round " << round;
    }
  }
}

// Keys made from the names and a width walk as the keys section_key makes,
// at every width and length, packed or not.
TEST(KeyOrder, KeysOfNamesAndAWidthAreTheirSectionKeys) {
  std::mt19937 random(2323);
  const char letters[] = "aAzZ09 .~\x80\xff";
  for (int round = 0; round < 300; ++round) {
    const std::size_t longest = round % 3 == 0 ? 6 : round % 3 == 1 ? 10 : 8;
    // From -2 to 10: below 1 nothing is padded, up to 8 the keys may be packed, and 9 or 10 forces
    // strings even for short names.
    const int width = static_cast<int>(random() % 13) - 2;
    std::vector<std::string> names;
    int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::string name(random() % (longest + 1), ' ');
      for (char& c : name) c = letters[random() % (sizeof letters - 1)];
      names.push_back(name);
    }
    std::vector<std::string> keys;
    for (const std::string& name : names) keys.push_back(section_key(name, width));
    std::vector<std::string_view> views(names.begin(), names.end());
    for (key_match match : {key_match::exact, key_match::ignore_case}) {
      EXPECT_EQ(key_order(views, width).walk(views, match), key_order(keys).walk(views, match))
          << "round " << round << ", width " << width;
      // A mistake in walk itself could show on both sides of the comparison above; the plain loop
      // does not share that code.
      EXPECT_EQ(key_order(views, width).walk(views, match), walk_per_key(keys, names, match))
          << "round " << round << ", width " << width;
    }
  }
}

TEST(SortByNumber, AsAStableSortByTheNumber) {
  std::mt19937_64 random(99);
  for (int round = 0; round < 100; ++round) {
    std::vector<std::pair<uint64_t, std::size_t>> entries;
    // Counts up to 99 fall on both sides of 64, where the sort turns from std::stable_sort to
    // radix passes.
    const std::size_t count = round < 50 ? random() % 100 : random() % 5000;
    // Numbers that differ in a few bytes only, or in all, with repeats.
    const uint64_t mask = round % 4 == 0 ? ~uint64_t{0} : round % 4 == 1 ? 0xFF00FF : 0x3;
    // Bits outside the mask come from base and are the same in all numbers of a round, so the
    // radix sort skips those bytes: 0xFF00FF leaves at most two passes, and 0x3 at most one, after
    // which the result lies in the swapped-in buffer.
    const uint64_t base = random();
    // The second member is random, not the index, so a sort that compared whole pairs would be
    // caught: 700 before 3 under one number must stay so.
    for (std::size_t i = 0; i < count; ++i)
      entries.emplace_back((base & ~mask) | (random() & mask), random() % 1000);
    std::vector<std::pair<uint64_t, std::size_t>> expected = entries;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The 12-byte entries the same way.
    std::vector<numbered_position> narrow;
    for (const auto& entry : entries)
      narrow.emplace_back(entry.first, static_cast<uint32_t>(entry.second));
    sort_by_number(entries);
    EXPECT_EQ(entries, expected) << "round " << round;
    sort_by_number(narrow);
    ASSERT_EQ(narrow.size(), expected.size());
    for (std::size_t i = 0; i < narrow.size(); ++i) {
      ASSERT_EQ(narrow[i].number(), expected[i].first) << "round " << round << " at " << i;
      ASSERT_EQ(narrow[i].position, expected[i].second) << "round " << round << " at " << i;
    }
  }
}

TEST(SortNumbers, AsStdSort) {
  std::mt19937_64 random(7);
  for (int round = 0; round < 100; ++round) {
    std::vector<uint64_t> numbers;
    // sort_numbers leaves fewer than 256 numbers to std::sort, so counts up to 299 cover both
    // ways.
    const std::size_t count = round < 50 ? random() % 300 : random() % 5000;
    const uint64_t mask = round % 4 == 0 ? ~uint64_t{0} : round % 4 == 1 ? 0xFFFF00FF0000 : 0x3;
    const uint64_t base = random();
    for (std::size_t i = 0; i < count; ++i) numbers.push_back((base & ~mask) | (random() & mask));
    std::vector<uint64_t> expected = numbers;
    std::sort(expected.begin(), expected.end());
    sort_numbers(numbers);
    EXPECT_EQ(numbers, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace morvek
