#include "option_scan.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zentravo {
namespace {

// The hand-written scan against the C library's "%hd", which keeps the value
// in 16 bits the same way, for texts whose number fits a long.
TEST(ScanWholeNumber, AgreesWithSscanf) {
  const char* texts[] = {"3",     "3x",    "03",     "+7",     "-7",    "-0",     " 12",
                         "\t5",   "32767", "32768",  "-32768", "-32769", "65539", "100000",
                         "x",     "",      "-",      "+",      "- 3",   " ",      "x3",
                         "1998",  "98",    "2100",   "12abc",  "+-1",   "0x10",   "9999999"};
  for (const char* text : texts) {
    short expected = 0;
    const bool scanned = std::sscanf(text, "%hd", &expected) == 1;
    std::optional<int16_t> got = scan_whole_number(text);
    ASSERT_EQ(got.has_value(), scanned) << '"' << text << '"';
    if (scanned) {
      EXPECT_EQ(*got, expected) << '"' << text << '"';
    }
  }
}

TEST(ScanWholeNumber, LongDigitRunsWrapInSixteenBits) {
  // 2^64 + 3 digits long: the 16-bit value of the exact number.
  EXPECT_EQ(scan_whole_number("18446744073709551619"), int16_t{3});
}

TEST(ScanWord, TakesTheFirstWord) {
  struct {
    const char* text;
    std::optional<std::string> word;
  } cases[] = {
      {"MARZO.TXT", "MARZO.TXT"},
      {"out file", "out"},
      {"  lead", "lead"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"a/very/long/path/that/is/much/longer/than/sixty/nine/characters/in/all/of/it.log",
       "a/very/long/path/that/is/much/longer/than/sixty/nine/characters/in/all/of/it.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(scan_word(c.text), c.word) << '"' << c.text << '"';
}

}  // namespace
}  // namespace zentravo
