/*
 * Checks the conversion of bytes to HTML text in three ways: against a table of expected results,
 * by comparing the plain-text predicate with what the conversion really does, and by decoding the
 * output for each of the 256 byte values. The decoder in characters() treats a character reference
 * as one unit, which lets the last check demand exactly one character per byte. Trimming of names
 * has its own short test.
 */
#include "page/html_text.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace morvek {
namespace {

TEST(HtmlText, HostileAndCodePageBytes) {
  // The case with a zero byte passes its length, because the literal alone would end at that byte.
  // Its expected text is split in two so that the B is not read as another digit of the hex
  // escape.
  struct {
    std::string bytes;
    std::string html;
  } cases[] = {
      {"QA1ABC", "QA1ABC"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a&b \"c\"", "a&amp;b &quot;c&quot;"},
      {"&amp;", "&amp;amp;"},                                          // an entity stays text
      {"\x01\x1b[2J\x7f", "\xe2\x90\x81\xe2\x90\x9b[2J\xe2\x90\xa1"},  // pictures
      {"\t\r\n", "\xe2\x90\x89\xe2\x90\x8d\xe2\x90\x8a"},
      {"caff\x82", "caff\xc3\xa9"},                              // CP437 0x82: e acute
      {"\xb3\xc4\xda", "\xe2\x94\x82\xe2\x94\x80\xe2\x94\x8c"},  // box lines
      {"\xe1\xff", "\xc3\x9f\xc2\xa0"},                          // sharp s, no-break space
      {std::string("A\0B", 3),
       "A\xe2\x90\x80"
       "B"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_text(c.bytes), c.html) << c.bytes;
}

// The texts said plain are those that append_html_text copies as they
// are: every single byte, and random texts of a few bytes, mostly plain.
TEST(HtmlText, PlainTextsAreCopiedAsTheyAre) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(is_plain_html_text(text), html_text(text) == text) << byte;
  }
  // The fixed seed gives the same texts on every run. Lengths go from 0 to 8; about one byte in
  // eight is drawn from all 256 values and the others from 0x20 to 0x7E, so both answers of the
  // predicate come up.
  std::mt19937 random(437);
  for (int i = 0; i < 5000; ++i) {
    std::string text(random() % 9, ' ');
    for (char& c : text)
      c = static_cast<char>(random() % 8 == 0 ? random() % 256 : 0x20 + random() % 0x5f);
    EXPECT_EQ(is_plain_html_text(text), html_text(text) == text) << text;
  }
  EXPECT_TRUE(is_plain_html_text(""));
}

// UTF-8 decoding of one HTML text: each character reference counts as one
// character. Empty when the text is not well-formed.
std::vector<std::string> characters(const std::string& html) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < html.size();) {
    const unsigned char lead = static_cast<unsigned char>(html[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xf0 ? 4
                         : lead >= 0xe0 ? 3
                         : lead >= 0xc0 ? 2
                                        : 0;
    // A reference runs from its ampersand through the next semicolon: with i at 0 and the
    // semicolon at 4, the length is 5. Its bytes are ASCII, so the check for continuation bytes
    // below leaves it out.
    if (lead == '&') length = html.find(';', i) - i + 1;
    if (length == 0 || i + length > html.size()) return {};
    for (std::size_t k = 1; k < length && lead != '&'; ++k)
      if ((static_cast<unsigned char>(html[i + k]) & 0xc0) != 0x80) return {};
    out.push_back(html.substr(i, length));
    i += length;
  }
  return out;
}

TEST(HtmlText, EveryByteIsOneSafeCharacterOfItsOwn) {
  std::set<std::string> seen;
  for (int b = 0; b < 256; ++b) {
    const std::string html = html_text(std::string(1, static_cast<char>(b)));
    const std::vector<std::string> chars = characters(html);
    ASSERT_EQ(chars.size(), 1u) << "byte " << b << ": " << html;
    for (unsigned char c : html) {
      EXPECT_FALSE(c < 0x20 || c == 0x7f) << "byte " << b << " gives a raw control character";
      EXPECT_TRUE(c != '<' && c != '>' && c != '"' && c != '\'') << "byte " << b;
    }
    // The insertion fails when an earlier byte gave the same text, so the 256 bytes need 256
    // different results. A blank and the no-break space of 0xFF pass because their UTF-8 differs.
    EXPECT_TRUE(seen.insert(html).second) << "byte " << b << " looks like another: " << html;
  }
}

TEST(HtmlText, NamesLoseTheBlanksThatFillThem) {
  EXPECT_EQ(html_name("QA2XY "), "QA2XY");
  EXPECT_EQ(html_name("  ???? "), "????");
  EXPECT_EQ(html_name("README.TXT  "), "README.TXT");
  EXPECT_EQ(html_name("A B<"), "A B&lt;");
  EXPECT_EQ(html_name("      "), "");
}

}  // namespace
}  // namespace morvek
