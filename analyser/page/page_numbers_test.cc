/*
 * Checks the number texts of the pages against tables of expected results, and put_number also
 * against a slower reference built on to_chars. The tables sit on the values where a format
 * changes, such as 999 and 1000 or 1023 and 1024, and on negative ones. A failed check prints the
 * value it was made for.
 */
#include "page/page_numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace morvek {
namespace {

TEST(PageNumbers, ThousandsAsItalianWritesThem) {
  struct {
    int64_t value;
    const char* text;
  } cases[] = {{0, "0"},           {7, "7"},
               {999, "999"},       {1000, "1.000"},
               {12345, "12.345"},  {276542848, "276.542.848"},
               {-1234, "-1.234"},  {-12, "-12"},
               {INT64_MIN, "-9.223.372.036.854.775.808"}};
  for (const auto& c : cases) EXPECT_EQ(number_text(c.value), c.text) << c.value;
}

// put_number (and append_number through it) against the plain way: the
// digits of to_chars, a dot put in before every group of three, one
// character at a time. Every power of ten and its neighbours, the ends of
// the range, and random values of every size.
TEST(PageNumbers, PutNumberIsToCharsWithItsDots) {
  const auto plain = [](int64_t value) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const char* first = digits;
    std::string out;
    // The sign is taken off first, so that count holds digits only.
    if (*first == '-') out += *first++;
    const std::ptrdiff_t count = end - first;
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      // count - i is the number of digits still to write: 12345 gets its dot at i = 2, with three
      // left. Without i > 0, 123456 would begin with one.
      if (i > 0 && (count - i) % 3 == 0) out += '.';
      out += first[i];
    }
    return out;
  };
  std::vector<int64_t> values = {0, INT64_MIN, INT64_MIN + 1, INT64_MAX, -1};
  // The bound keeps 10 * power - 1 in range: the last power used is 10^17, and the step to 10^18
  // still fits.
  for (int64_t power = 1; power <= INT64_MAX / 10; power *= 10)
    for (int64_t near : {power - 1, power, power + 1, 10 * power - 1})
      for (int64_t value : {near, -near}) values.push_back(value);
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    values.push_back(static_cast<int64_t>(bits >> (bits % 64)));  // every size
    // Shifting by at least 1 clears the top bit, so the negation can't overflow.
    values.push_back(-static_cast<int64_t>(bits >> (1 + bits % 63)));
  }
  for (int64_t value : values) {
    char text[number_room + 1];
    // A mark just past the promised room: INT64_MIN fills all 26 characters and must leave it
    // intact.
    text[number_room] = '#';
    const std::string put(text, static_cast<std::size_t>(put_number(text, value) - text));
    ASSERT_EQ(put, plain(value)) << value;
    ASSERT_EQ(text[number_room], '#') << value;
    ASSERT_EQ(number_text(value), put) << value;
  }
}

TEST(PageNumbers, HundredthsAndDurations) {
  struct {
    int64_t hundredths;
    const char* text;
  } decimals[] = {{0, "0,00"},        {5, "0,05"},          {50, "0,50"},
                  {-50, "-0,50"},     {925, "9,25"},        {123456, "1.234,56"},
                  {-123456, "-1.234,56"}, {INT64_MIN, "-92.233.720.368.547.758,08"}};
  for (const auto& c : decimals) EXPECT_EQ(hundredths_text(c.hundredths), c.text) << c.hundredths;
  // Hours neither wrap at a day nor get padded: 108000 / 3600 gives 30.
  struct {
    int64_t seconds;
    const char* text;
  } durations[] = {{0, "0:00:00"},     {20, "0:00:20"},      {59, "0:00:59"},
                   {60, "0:01:00"},    {3599, "0:59:59"},    {3725, "1:02:05"},
                   {108000, "30:00:00"}, {-5, "0:00:00"}};
  for (const auto& c : durations) {
    std::string text;
    append_duration(text, c.seconds);
    EXPECT_EQ(text, c.text) << c.seconds;
  }
}

TEST(PageNumbers, BytesInTheirUnitWithTheExactCountInTheTitle) {
  struct {
    int64_t bytes;
    const char* size;
    const char* element;
  } cases[] = {
      {0, "0 byte", "<td>0 byte"},
      {1023, "1.023 byte", "<td>1.023 byte"},
      {1024, "1,0 KB", "<td title=\"1.024 byte\">1,0 KB"},
      {1536, "1,5 KB", "<td title=\"1.536 byte\">1,5 KB"},
      {1048575, "1,0 MB", "<td title=\"1.048.575 byte\">1,0 MB"},  // not 1024,0 KB
      {276542848, "263,7 MB", "<td title=\"276.542.848 byte\">263,7 MB"},
      {5000000000, "4,7 GB", "<td title=\"5.000.000.000 byte\">4,7 GB"},
      {-2048, "-2,0 KB", "<td title=\"-2.048 byte\">-2,0 KB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(byte_size(c.bytes), c.size) << c.bytes;
    // The tag is left open because append_bytes_element writes its end, with a title before it
    // from 1024 bytes up.
    std::string cell = "<td";
    append_bytes_element(cell, c.bytes);
    EXPECT_EQ(cell, c.element) << c.bytes;
  }
}

}  // namespace
}  // namespace morvek
