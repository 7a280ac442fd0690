/*
 * Checks the JSON text against literal documents, against printf, and against itself when made in
 * other ways. The first tests fix the escapes, the trimming and the layout by example. The later
 * ones write one document whole and then again through a drain or from separate parts, and want
 * the same bytes. A drained document is compared as `joined + out`, because the text after the
 * last drain stays in the string.
 */
#include "detail/json_writer.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace morvek {
namespace {

TEST(JsonText, EscapesAndCodePage437) {
  const struct {
    // A std::string and not a pointer, since one case begins with a zero byte and needs its length
    // given.
    std::string bytes;
    const char* json;
  } cases[] = {
      {"QA1ABC", "\"QA1ABC\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\FBB", "\"C:\\\\FBB\""},
      {"/ stays", "\"/ stays\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1b\x1f", 4), "\"\\u0000\\u0001\\u001b\\u001f\""},
      {"\x7f", "\"\\u007f\""},
      {"\x80\x82\x8e", "\"\xc3\x87\xc3\xa9\xc3\x84\""},         // Ç é Ä
      {"\xb3\xc4\xda\xdb", "\"\xe2\x94\x82\xe2\x94\x80\xe2\x94\x8c\xe2\x96\x88\""},  // │─┌█
      {"\xe1\xff", "\"\xc3\x9f\xc2\xa0\""},                      // ß, no-break space
      {"<&>'", "\"<&>'\""},                                    // nothing for HTML here
  };
  for (const auto& c : cases) {
    std::string out;
    append_json_string(out, c.bytes);
    EXPECT_EQ(out, c.json) << c.bytes;
  }
}

// Blanks go from both ends, but the one inside "A B " stays. The last case shows that trimming
// comes before the conversion from code page 437.
TEST(JsonText, NamesWithoutTheirPadding) {
  const std::pair<const char*, const char*> cases[] = {
      {"QB3Q  ", "\"QB3Q\""}, {"  ECHO    ", "\"ECHO\""}, {"A B ", "\"A B\""},
      {"      ", "\"\""},     {"", "\"\""},               {"\x82  ", "\"\xc3\xa9\""}};
  for (const auto& [bytes, json] : cases) {
    std::string out;
    append_json_name(out, bytes);
    EXPECT_EQ(out, json) << bytes;
  }
}

TEST(JsonWriter, IndentsAndKeepsInlineContainersOnOneLine) {
  std::string out;
  json_writer json(out);
  json.open_object();
  json.member("a", 1);
  json.name("empty");
  // Opened for several lines but left empty, so it must come out as "[]" with no line end inside.
  json.open_array();
  json.close_array();
  json.name("list");
  json.open_array();
  // From here to its close the members are parted by ", " and not by line ends; the string after
  // it is back on a line of its own.
  json.open_object(true);
  json.member("x", -2);
  json.name("hours");
  json.open_array();  // inside a one-line object: one line too
  json.number(0);
  json.number(3);
  json.close_array();
  json.name("none");
  json.null();
  json.close_object();
  json.string("b");
  json.boolean(false);
  json.close_array();
  json.name("o");
  json.open_object();
  json.name("t");
  json.trimmed("QA1  ");
  json.name("r");
  json.hundredths(925);
  json.close_object();
  json.close_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"a\": 1,\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    {\"x\": -2, \"hours\": [0, 3], \"none\": null},\n"
            "    \"b\",\n"
            "    false\n"
            "  ],\n"
            "  \"o\": {\n"
            "    \"t\": \"QA1\",\n"
            "    \"r\": 9.25\n"
            "  }\n"
            "}\n");
}

// The values under one unit matter most: 5 needs the zero after the point, and -5 needs a sign
// that its units, 0, cannot give.
TEST(JsonWriter, Hundredths) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0.00"}, {5, "0.05"}, {100, "1.00"}, {925, "9.25"}, {123456789, "1234567.89"},
      {-5, "-0.05"}, {-1234, "-12.34"}};
  for (const auto& [value, text] : cases) {
    std::string out;
    json_writer json(out);
    json.open_array(true);
    json.hundredths(value);
    json.close_array();
    EXPECT_EQ(out, std::string("[") + text + "]\n") << value;
  }
}

// The numbers are written by hand: "%lld" and the hundredths' "%s%lld.%02lld"
// of printf, for the edges of 64 bits and for random values of every size.
TEST(JsonWriter, NumbersAsPrintfWritesThem) {
  std::vector<int64_t> values = {0, 1, -1, 9, 10, 99, 100, -100, 101, 999999, 1000000,
                                 std::numeric_limits<int64_t>::max(),
                                 std::numeric_limits<int64_t>::min(),
                                 std::numeric_limits<int64_t>::min() + 1,
                                 std::numeric_limits<int32_t>::max(),
                                 std::numeric_limits<int32_t>::min()};
  // A fixed seed gives the same values in each run, so a failure can be repeated.
  std::mt19937_64 random(23);
  for (int i = 0; i < 20000; ++i) {
    // A shift by 0 to 63 bits spreads the values over the lengths; unshifted ones would nearly all
    // have 18 or 19 digits.
    const int64_t value = static_cast<int64_t>(random() >> (random() % 64));
    values.push_back(i % 2 ? value : -value);
  }
  for (int64_t value : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "[%lld]\n", static_cast<long long>(value));
    std::string out;
    json_writer json(out);
    json.open_array(true);
    json.number(value);
    json.close_array();
    // ASSERT stops at the first wrong value, where EXPECT could report thousands.
    ASSERT_EQ(out, expected) << value;
    if (value == std::numeric_limits<int64_t>::min()) continue;  // no magnitude in 64 bits
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    std::snprintf(expected, sizeof expected, "[%s%lld.%02lld]\n", value < 0 ? "-" : "",
                  magnitude / 100, magnitude % 100);
    // The first writer still refers to `out`, but closing its array emptied its buffer, so its
    // destructor adds nothing here.
    out.clear();
    json_writer cents(out);
    cents.open_array(true);
    cents.hundredths(value);
    cents.close_array();
    ASSERT_EQ(out, expected) << value;
  }
}

// Deep levels are indented by blanks however many; a document handed out in
// pieces is the same document.
TEST(JsonWriter, DeepLevelsAndPieces) {
  // Each level holds a string, a number and then the next array, so the indent grows by two blanks
  // a level up to 80, past the 64 that new_line can write in one piece.
  auto document = [](json_writer& json) {
    for (int level = 0; level < 40; ++level) {
      json.open_array();
      json.string("QA1\x82\x01\"");
      json.number(level);
    }
    for (int level = 0; level < 40; ++level) json.close_array();
  };
  std::string whole;
  json_writer plain(whole);
  document(plain);
  // The 39th array indents its members by 2 * 39 = 78 blanks, which takes the loop in new_line: 64
  // and then 14.
  EXPECT_NE(whole.find("\n" + std::string(78, ' ') + "\"QA1\xc3\xa9\\u0001\\\"\",\n"),
            std::string::npos);
  for (std::size_t piece : {1, 7, 300}) {
    std::string joined, out;
    // The drain has to empty the string, or the same text would be handed out again with the next
    // piece.
    json_writer in_pieces(out, piece, [&joined](std::string& text) {
      joined += text;
      text.clear();
    });
    document(in_pieces);
    EXPECT_EQ(joined + out, whole) << piece;
  }
}

// Parts made apart from where the writer stands give the text and the
// state that the writer would have made itself: the commas, the indents
// and the closing of the levels they began in, at any piece size.
TEST(JsonWriter, PartsMadeApart) {
  // Leaves the object open with one member in it, so that both parts begin with a comma.
  auto head = [](json_writer& json) {
    json.open_object();
    json.member("format", 1);
  };
  auto first = [](json_writer& json) {
    json.name("stations");
    json.open_array();
    for (int i = 0; i < 3; ++i) {
      json.open_object(true);
      json.member("n", i);
      json.close_object();
    }
    json.close_array();
  };
  // Ends on a name without its value. The 7 from `tail` follows only if append_part carries
  // after_name_ over.
  auto second = [](json_writer& json) {
    json.name("empty");
    json.open_array();
    json.close_array();
    json.name("last");
  };
  auto tail = [](json_writer& json) {
    json.number(7);
    json.close_object();
  };
  std::string whole;
  {
    json_writer plain(whole);
    head(plain);
    first(plain);
    second(plain);
    tail(plain);
  }
  // 0 stands for a writer without a drain.
  for (std::size_t piece : {0, 1, 5, 4096}) {
    std::string joined, out;
    auto drain = [&joined](std::string& text) {
      joined += text;
      text.clear();
    };
    // The writer cannot be copied, because its buffer cannot; the chosen temporary is built
    // directly as `json`.
    json_writer json = piece == 0 ? json_writer(out) : json_writer(out, piece, drain);
    head(json);
    // Both parts begun where the writer stands, before either is put in.
    std::string text_one, text_two;
    // `two` starts from the levels as they are before `one` is put in. Its text still fits behind
    // it, since the object holds "format" already and the comma is the same either way.
    json_writer one(text_one, json), two(text_two, json);
    first(one);
    second(two);
    json.append_part(one);
    json.append_part(two);
    // append_part clears the string that the part was given, here the caller's own.
    EXPECT_TRUE(text_one.empty());
    tail(json);
    EXPECT_EQ(joined + out, whole) << piece;
  }
}

}  // namespace
}  // namespace morvek
