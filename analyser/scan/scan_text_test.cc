#include "scan/scan_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "scan/log_line.h"
#include "scan/log_line_samples.h"

namespace morvek {
namespace {

// Random texts over the characters that matter to the scanning: digits,
// signs, letters, every kind of white space, NUL and bytes above 0x7F.
std::string random_text(std::mt19937& random, std::size_t max_length) {
  static const char alphabet[] = "0123456789012345+-  \t\r\v\f AZaz#@$\\.:Q\x80\xff";
  std::uniform_int_distribution<std::size_t> length(0, max_length);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);  // NUL included
  std::string text(length(random), ' ');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

// What sscanf reads of one directive at the start of `text`: whether it
// converted, what, and how far it got ("%n").
struct sscanf_piece {
  bool ok = false;
  std::string value;
  int consumed = 0;
};

sscanf_piece sscanf_string(const std::string& text, const char* format) {
  // Room for the widest directive, as the sanitizer counts it.
  std::vector<char> buffer(text.size() + 16, '\0');
  sscanf_piece piece;
  // The format is one of the fixed ones below.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int got = std::sscanf(text.c_str(), format, buffer.data(), &piece.consumed);
#pragma GCC diagnostic pop
  piece.ok = got == 1;
  if (piece.ok) piece.value = buffer.data();
  return piece;
}

int consumed(const text_scanner& scan, const std::string& text) {
  std::string_view rest = scan.remaining();
  return static_cast<int>(rest.data() - text.data());
}

TEST(TextScanner, IntegerEqualsSscanf) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random_text(random, 8);
    for (int width : {1, 2, 0}) {
      int expected = 0, expected_consumed = 0;
      int got = width == 1   ? std::sscanf(text.c_str(), "%1d%n", &expected, &expected_consumed)
                : width == 2 ? std::sscanf(text.c_str(), "%2d%n", &expected, &expected_consumed)
                             : std::sscanf(text.c_str(), "%d%n", &expected, &expected_consumed);
      text_scanner scan(text);
      int32_t value = 0;
      bool ok = scan.integer(value, static_cast<std::size_t>(width));
      ASSERT_EQ(ok, got == 1) << "'" << text << "' width " << width;
      if (!ok) continue;
      EXPECT_EQ(value, expected) << "'" << text << "' width " << width;
      EXPECT_EQ(consumed(scan, text), expected_consumed) << "'" << text << "'";
    }
  }
}

TEST(TextScanner, IntegerBeyondThirtyTwoBitsIsHeldAtTheEnds) {
  struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"2147483647", 2147483647},   {"2147483648", 2147483647},
      {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"-99999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    text_scanner scan(c.text);
    int32_t value = 0;
    ASSERT_TRUE(scan.integer(value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_TRUE(scan.at_end()) << c.text;
  }
}

TEST(TextScanner, WordAndRunEqualSscanf) {
  std::mt19937 random(11);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random_text(random, 12);
    struct {
      const char* format;
      bool skip;  // a leading blank in the format, or %s
      std::size_t width;
      bool digits;  // a run of digits, else of letters and digits
      bool word;
    } pieces[] = {
        {"%s%n", true, 0, false, true},       {"%2s%n", true, 2, false, true},
        {"%7s%n", true, 7, false, true},      {"%[0-9]%n", false, 0, true, false},
        {" %6[0-9A-Za-z]%n", true, 6, false, false},
    };
    for (const auto& p : pieces) {
      sscanf_piece expected = sscanf_string(text, p.format);
      text_scanner scan(text);
      std::string_view value;
      bool ok;
      if (p.word) {
        ok = scan.word(value, p.width);
      } else {
        if (p.skip) scan.skip_space();
        ok = p.digits ? scan.run(value, is_digit, p.width) : scan.run(value, is_alnum, p.width);
      }
      ASSERT_EQ(ok, expected.ok) << "'" << text << "' " << p.format;
      if (!ok) continue;
      EXPECT_EQ(std::string(value), expected.value) << "'" << text << "' " << p.format;
      EXPECT_EQ(consumed(scan, text), expected.consumed) << "'" << text << "' " << p.format;
    }
  }
}

TEST(TextScanner, TextEndsAtItsFirstNul) {
  std::string text("12\0 34", 6);
  text_scanner scan(text);
  int32_t value = 0;
  ASSERT_TRUE(scan.integer(value));
  EXPECT_EQ(value, 12);
  EXPECT_TRUE(scan.at_end());
  EXPECT_FALSE(scan.integer(value));
}

TEST(TextScanner, DigitsValueIsHeldAtTheLargestSize) {
  EXPECT_EQ(digits_value("0"), 0);
  EXPECT_EQ(digits_value("0001500"), 1500);
  EXPECT_EQ(digits_value("2147483647"), 2147483647);
  EXPECT_EQ(digits_value("2147483648"), 2147483647);
  EXPECT_EQ(digits_value(std::string(40, '9')), 2147483647);
}

// The decoding of a whole log line against sscanf with the BBS's format.
TEST(LogLineDecoding, EqualsSscanfOnRandomLines) {
  std::mt19937 random(5);
  // Mostly lines that look like log lines, with damage here and there.
  auto line_like = [&random]() {
    std::string line = "12221033270" + std::string(1, "0123456789 -"[random() % 12]) +
                       std::string(1, "0123456789"[random() % 10]) + "MS 101P F:QA1ABC [50]";
    std::uniform_int_distribution<std::size_t> at(0, line.size() - 1);
    int damage = static_cast<int>(random() % 4);
    std::string noise = random_text(random, 3);
    for (int i = 0; i < damage; ++i) {
      std::size_t where = at(random);
      line.replace(where, random() % 3, noise);
      if (line.empty()) break;
      at = std::uniform_int_distribution<std::size_t>(0, line.size() - 1);
    }
    return line;
  };
  for (int i = 0; i < 30000; ++i) {
    std::string line = i % 3 == 0 ? random_text(random, 24) : line_like();
    int month = 0, day = 0, hour = 0, minute = 0, channel = 0;
    std::vector<char> code(line.size() + 1, '\0'), rest(line.size() + 1, '\0');
    int got = std::sscanf(line.c_str(), "%2d%2d%2d%2d%*2s%2d%s%[^\n]", &month, &day, &hour,
                          &minute, &channel, code.data(), rest.data());
    log_fields fields;
    bool ok = decode_log_line(line, fields);
    ASSERT_EQ(ok, got >= 6) << "'" << line << "'";
    if (!ok) continue;
    EXPECT_EQ(fields.month, month) << "'" << line << "'";
    EXPECT_EQ(fields.day, day) << "'" << line << "'";
    EXPECT_EQ(fields.hour, hour) << "'" << line << "'";
    EXPECT_EQ(fields.minute, minute) << "'" << line << "'";
    EXPECT_EQ(fields.channel, channel) << "'" << line << "'";
    EXPECT_EQ(std::string(fields.code), std::string(code.data())) << "'" << line << "'";
    EXPECT_EQ(std::string(fields.rest), got == 7 ? std::string(rest.data()) : std::string())
        << "'" << line << "'";
  }
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// The decoding of lines as the BBS writes them, most of which take the
// direct path, and of damaged ones, which may take either: every field as
// sscanf with the BBS's format reads it.
TEST(LogLineDecoding, EqualsSscanfOnManyBbsLines) {
  std::mt19937 random(20261222);
  for (int i = 0; i < 300000; ++i) {
    std::string line = sample_log_line(random);
    if (i % 2 == 1) line = damaged(line, random);
    int month = 0, day = 0, hour = 0, minute = 0, channel = 0;
    std::vector<char> code(line.size() + 1, '\0'), rest(line.size() + 1, '\0');
    int got = std::sscanf(line.c_str(), "%2d%2d%2d%2d%*2s%2d%s%[^\n]", &month, &day, &hour, &minute,
                          &channel, code.data(), rest.data());
    log_fields fields;
    bool ok = decode_log_line(line, fields);
    ASSERT_EQ(ok, got >= 6) << "'" << line << "'";
    if (!ok) continue;
    ASSERT_EQ(fields.month, month) << "'" << line << "'";
    ASSERT_EQ(fields.day, day) << "'" << line << "'";
    ASSERT_EQ(fields.hour, hour) << "'" << line << "'";
    ASSERT_EQ(fields.minute, minute) << "'" << line << "'";
    ASSERT_EQ(fields.channel, channel) << "'" << line << "'";
    ASSERT_EQ(std::string(fields.code), std::string(code.data())) << "'" << line << "'";
    ASSERT_EQ(std::string(fields.rest), got == 7 ? std::string(rest.data()) : std::string())
        << "'" << line << "'";
  }
}

// The end of a word found eight bytes at a time is where "%s" ends it: the
// first white space, over texts of every length with blanks, tabs, other
// control bytes, NUL and bytes of 0x80 and over anywhere.
TEST(WordEnd, WhereTheFirstWhiteSpaceIs) {
  std::mt19937 random(8);
  const char bytes[] = {'a', 'Z', '9', ':', '[', ' ', '\t', '\n', '\v', '\f', '\r', '\x01',
                        '\x1f', '\x20', '\x21', '\x7f', '\x80', '\x9f', '\xa0', '\xff', '\0'};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 40, 'x');
    // Mostly letters, as words are; now and then anything.
    for (char& c : text)
      c = random() % 4 == 0 ? bytes[random() % sizeof bytes] : static_cast<char>('a' + random() % 26);
    const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    const char* begin = text.data() + from;
    const char* end = text.data() + text.size();
    const char* expected = begin;
    while (expected < end && !is_scan_space(*expected)) ++expected;
    ASSERT_EQ(word_end(begin, end) - text.data(), expected - text.data())
        << "'" << text << "' from " << from;
  }
}

}  // namespace
}  // namespace morvek
