#include "scan/message_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "scan/log_line_samples.h"

namespace morvek {

using edge::clock_source;

namespace {

class fixed_clock final : public clock_source {
 public:
  explicit fixed_clock(int64_t time) : time_(time) {}
  int64_t now() const override {
    ++calls;
    return time_;
  }
  int64_t time_;
  mutable int calls = 0;
};

char class_of(const message_details& message) {
  return message.ack_flag ? 'A' : message.bulletin_flag ? 'B' : message.private_flag ? 'P' : '-';
}

TEST(MessageLine, ClassAndSize) {
  struct {
    const char* rest;
    char klass;
    int32_t size;
  } cases[] = {
      {" 12345B QZ9ZZZ #1500", 'B', 1500},
      {" 7P ALL X $300", 'P', 300},             // no digit in the third word
      {" 101P F:QA1ABC T:QA2XY@ [50] S:Hello Bob", 'P', 50},  // as the BBS writes it
      {" 104 V:QA9BBS [24]", '-', 24},           // a digit sets no class
      {" 5A QZ9ZZZ #0012", 'A', 12},
      {" 1234567B X #9", '-', 9},                // judged by its 7th character
      {" 123456PB X #9", 'P', 9},
      {" 123456B X #9", 'B', 9},
      {" 9X X #77", '-', 77},                    // another letter sets nothing
      {" 9B X", 'B', 0},
      {" 9B X #", 'B', 0},
      {"", '-', 0},
      {"   \t ", '-', 0},
      {" 9B X #99999999999999999999", 'B', 2147483647},
  };
  fixed_clock clock(1000);
  for (const auto& c : cases) {
    message_details message;
    message.message_size = 77;
    message.ack_flag = message.bulletin_flag = message.private_flag = true;
    parse_message_line(message, 0, clock, c.rest);
    EXPECT_EQ(class_of(message), c.klass) << c.rest;
    EXPECT_EQ(message.message_size, c.size) << c.rest;
  }
}

TEST(MessageLine, SecondFormTakesTheDigitsAfterTheFourthWordsFirstCharacter) {
  // " 9B X #abc 42": the third word has no digit after '#'; the fourth word
  // is "42", whose first character is skipped, leaving "2".
  fixed_clock clock(1000);
  message_details message;
  parse_message_line(message, 0, clock, " 9B X #abc 42");
  EXPECT_EQ(message.message_size, 2);
}

TEST(MessageLine, SizeZeroOrMissingGetsARandomSizeAboveFive) {
  fixed_clock clock(1797926400);
  int32_t expected = first_random(static_cast<uint32_t>(1797926400)) % 5000;
  struct {
    const char* rest;
    int32_t limit;
    int32_t size;
  } cases[] = {
      {" 9B X Y", 5000, expected},
      {" 9B X #0", 5000, expected},  // a size of 0 is no size
      {"", 5000, expected},
      {" 9B X Y", 5, 0},
      {" 9B X Y", 0, 0},
      {" 9B X #12", 5000, 12},
  };
  for (const auto& c : cases) {
    message_details message;
    parse_message_line(message, c.limit, clock, c.rest);
    EXPECT_EQ(message.message_size, c.size) << c.rest << " limit " << c.limit;
  }
  EXPECT_GE(expected, 0);
  EXPECT_LT(expected, 5000);
}

TEST(MessageLine, TheGeneratorIsSeededFromTheClockAtEveryCall) {
  fixed_clock clock(12345);
  message_details first, second;
  parse_message_line(first, 30000, clock, " 9B X Y");
  parse_message_line(second, 30000, clock, " 9B X Y");
  EXPECT_EQ(first.message_size, second.message_size);  // the same second, the same size
  parse_message_line(second, 30000, clock, " 9B X #5");
  EXPECT_EQ(second.message_size, 5);
  EXPECT_EQ(clock.calls, 2);  // read only when a size is drawn
  // The words read apart (as the decoding ahead of the scan reads them),
  // the size drawn after: the same message.
  message_details words;
  parse_message_words(words, " 9B X Y");
  EXPECT_EQ(words.message_size, 0);
  EXPECT_TRUE(words.bulletin_flag);
  draw_message_size(words, 30000, clock);
  EXPECT_EQ(words.message_size, first.message_size);

  // Over many seconds the sizes spread over the range.
  std::vector<bool> seen(10);
  for (int64_t t = 0; t < 200; ++t) {
    fixed_clock tick(t);
    message_details message;
    parse_message_line(message, 10, tick, "");
    ASSERT_GE(message.message_size, 0);
    ASSERT_LT(message.message_size, 10);
    seen[message.message_size] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

TEST(MessageLine, FirstRandomIsThePortableGenerator) {
  EXPECT_EQ(first_random(1), 16838);  // the C standard's example, seed 1
  for (uint32_t seed : {0u, 7u, 0xFFFFFFFFu}) {
    EXPECT_GE(first_random(seed), 0);
    EXPECT_LE(first_random(seed), 32767);
  }
}

// Class and size of `rest` as sscanf with the BBS's formats reads them.
void expect_as_sscanf(const std::string& rest, const clock_source& clock) {
  std::vector<char> word(rest.size() + 8, '\0'), digits(rest.size() + 8, '\0');
  char expected_class = '-';
  if (std::sscanf(rest.c_str(), "%7s %*s T: %*[^@] %*1s %*6s", word.data()) >= 1) {
    char last = word[std::string(word.data()).size() - 1];
    if (last == 'A' || last == 'B' || last == 'P') expected_class = last;
  }
  int32_t expected_size = 0;
  if (std::sscanf(rest.c_str(), "%*s %*s %*1c%[0-9]", digits.data()) == 1 ||
      std::sscanf(rest.c_str(), "%*s %*s %*s %*1c%[0-9]", digits.data()) == 1)
    expected_size = static_cast<int32_t>(
        std::min(std::stoll(std::string(digits.data()).substr(0, 18)), 2147483647LL));
  message_details message;
  parse_message_line(message, 0, clock, rest);
  ASSERT_EQ(class_of(message), expected_class) << "'" << rest << "'";
  ASSERT_EQ(message.message_size, expected_size) << "'" << rest << "'";
}

// The class and both size forms against sscanf with the BBS's formats.
TEST(MessageLine, EqualsSscanfOnRandomRests) {
  std::mt19937 random(3);
  static const char alphabet[] = "0123456789 ABPXabp#$[]:@\t";
  fixed_clock clock(0);
  for (int i = 0; i < 30000; ++i) {
    std::string rest(random() % 20, ' ');
    for (char& c : rest) c = alphabet[random() % (sizeof alphabet - 1)];
    expect_as_sscanf(rest, clock);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// Rests of message lines as the BBS writes them, and damaged ones: class
// and size as sscanf with the BBS's formats reads them.
TEST(MessageLine, EqualsSscanfOnManyBbsRests) {
  std::mt19937 random(1998);
  fixed_clock clock(0);
  for (int i = 0; i < 300000; ++i) {
    std::string rest = sample_message_rest(random);
    if (i % 2 == 1) rest = damaged(rest, random);
    expect_as_sscanf(rest, clock);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace morvek
