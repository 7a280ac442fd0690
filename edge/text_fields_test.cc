/*
 * Holds append_integer and append_text to snprintf, which is asked for the same value, width and
 * precision. Two small helpers produce the expected string and two more the actual one, so a test
 * is only a loop over values and widths that compares the pair. Fixed lists cover the edges, and a
 * seeded random run covers integers in between.
 */
#include "edge/text_fields.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace edge {
namespace {

// What the C library writes.
std::string c_integer(int64_t value, int width) {
  // The widest field asked for is 25 and an int64_t takes at most 20 characters, so nothing is cut
  // here.
  char text[128];
  // "%lld" reads a long long, which int64_t need not be, hence the cast. A negative width passed
  // through '*' aligns left.
  std::snprintf(text, sizeof text, "%*lld", width, static_cast<long long>(value));
  return text;
}

std::string c_text(const std::string& value, int width, int precision) {
  char text[256];
  // A negative precision stands for none. The value goes in as a C string, so a text with a NUL
  // inside is expected to end there: "QA\0BC" gives "QA".
  if (precision < 0)
    std::snprintf(text, sizeof text, "%*s", width, value.c_str());
  else
    std::snprintf(text, sizeof text, "%*.*s", width, precision, value.c_str());
  return text;
}

std::string integer(int64_t value, int width) {
  std::string out = "x";  // appended to what is there
  append_integer(out, value, width);
  return out.substr(1);
}

std::string text(const std::string& value, int width, int precision) {
  std::string out = "x";
  append_text(out, value, width, precision);
  return out.substr(1);
}

// Negative widths align left. 20 is exactly the length of INT64_MIN with its sign, and 25 pads
// even that.
const int widths[] = {0, 1, 2, 3, 4, 5, 6, 8, 12, 20, 25, -1, -2, -3, -4, -5, -6, -8, -12, -20, -25};

TEST(TextFields, IntegersAsPrintfWritesThem) {
  // Values sit on both sides of a change in digit count, such as 9999 and 10000. INT64_MIN has no
  // positive counterpart in int64_t, so negating it would overflow.
  const int64_t values[] = {0,
                            1,
                            -1,
                            7,
                            9,
                            10,
                            -10,
                            99,
                            100,
                            -99,
                            999,
                            1000,
                            9999,
                            10000,
                            99999,
                            100000,
                            -100000,
                            1234567,
                            INT16_MAX,
                            INT16_MIN,
                            INT32_MAX,
                            INT32_MIN,
                            int64_t{INT32_MAX} + 1,
                            int64_t{INT32_MIN} - 1,
                            UINT32_MAX,
                            INT64_MAX,
                            INT64_MIN,
                            INT64_MIN + 1};
  for (int64_t value : values)
    for (int width : widths)
      EXPECT_EQ(integer(value, width), c_integer(value, width))
          << "value " << value << ", width " << width;
}

TEST(TextFields, RandomIntegersAsPrintfWritesThem) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    // Every magnitude, from one digit to nineteen.
    const int64_t value = static_cast<int64_t>(random()) >> (random() % 64);
    // The remainder is 0 to 50, so widths run from -25 to 25.
    const int width = static_cast<int>(random() % 51) - 25;
    ASSERT_EQ(integer(value, width), c_integer(value, width))
        << "value " << value << ", width " << width;
  }
}

TEST(TextFields, TextsAsPrintfWritesThem) {
  const std::vector<std::string> texts = {"",
                                          "A",
                                          "QA1",
                                          "QA1ABC",
                                          "QA1AB ",
                                          "  ??? ",
                                          "KEPS0.ZIP   ",
                                          "LONGFILENAME41.TEXT",
                                          std::string("QA\0BC", 5),
                                          std::string("\0QA", 3),
                                          "\xff\xcd marked",
                                          "tab\tand blanks  "};
  // 0 leaves only the padding, and 30 is longer than any text here. Width 6 with precision 3 turns
  // "QA1ABC" into three blanks and "QA1".
  const int precisions[] = {-1, 0, 1, 3, 6, 8, 12, 30};
  for (const std::string& value : texts)
    for (int width : widths)
      for (int precision : precisions)
        EXPECT_EQ(text(value, width, precision), c_text(value, width, precision))
            << "'" << value << "', width " << width << ", precision " << precision;
}

}  // namespace
}  // namespace edge
