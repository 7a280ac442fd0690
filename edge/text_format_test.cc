/*
 * Checks appendf and strprintf against c_library_format, given the same format and arguments.
 * Fixed formats come first, then random conversions, then texts longer than a small buffer.
 * vappendf has two routes, its own parser and a fallback on vsnprintf, and the formats are chosen
 * to go through both. A mismatch prints the format that caused it.
 */
#include "edge/text_format.h"
#include "edge/printf_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The formats here are made at run time, on purpose: each is checked
// against the C library with the same arguments.
#if defined(__GNUC__) || defined(__clang__)
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#endif

namespace edge {
namespace {

using edge::c_library_format;

// appendf onto text already there, as the callers append.
template <typename... Args>
std::string appended(const char* format, Args... args) {
  // The head is five characters, which substr(5) takes off again. It must survive the fallback
  // too, where vappendf cuts the string back to its old size before formatting anew.
  std::string out = "head ";
  appendf(out, format, args...);
  return out.substr(5);
}

// The arguments end up in a C variadic call, so each must already have the type its conversion
// reads: 0L for "%ld", 10LL for "%lld".
template <typename... Args>
void expect_same(const char* format, Args... args) {
  EXPECT_EQ(appended(format, args...), c_library_format(format, args...)) << "format \"" << format << "\"";
}

TEST(TextFormat, TheFormatsOfBothProgramsAsTheCLibraryWritesThem) {
  // Lines of the report, the per-station messages and the screens.
  for (long minutes : {0L, 7L, 99999L, -1L})
    for (int count : {0, 1, 42, 999, 1000, -5, INT32_MAX, INT32_MIN})
      expect_same("  %-6s %3d  %2d %2d %5ld ", "QA1AB ", count, count % 100, count / 7, minutes);
  for (long long bytes : std::vector<long long>{0, 1, 12345678, 123456789012, INT64_MIN, INT64_MAX}) {
    expect_same("\n%s  Inviati  a  %-6s : %-4d %8lld byte  DOPPI: %-4d  REJ: %-3d HOLD: %d\n",
                "\xff", "QA1ABC", 12, bytes, 3, 0, -1);
    expect_same("%c    Ricevuti da  : %-4d %8lld byte  BULLS: %-4d PRIV: %-4d ACK: %d\n", ' ', 7,
                bytes, 1, 2, 3);
    expect_same("   Messaggi scritti            ==> %-4d %-8lld bytes\n", 1, bytes);
    expect_same("\n  File prelevati: %lld,    Tentativi download: %lld\n", bytes, bytes);
  }
  expect_same("   Connessioni: %-3d  Upload: %-3lld Download: %-3lld  Utenti: %-3lld  Max cnx: %-6.6s\n",
              5, 10LL, 200LL, 3000LL, "  ??? ");
  // "%-6.6s" both cuts and pads: "QA1ABCDEF" becomes "QA1ABC", and "QB" gets four blanks after it.
  expect_same("   Max upload : %-6.6s %2d file,  Max download: %-6.6s %2d file, Bps fwd: %4ld\n",
              "QA1ABCDEF", 3, "QB", 100, 9999L);
  // A width is a minimum: 1234 is written whole in a field of 3.
  expect_same("   %-12s %3d", "KEPS0.ZIP   ", 1234);
  expect_same("    %-8s  %-3d  ", "ECHO1   ", 5);
  expect_same(" %-12s > %-3d", "LONGFILENAME", 4);
  expect_same("      Numero file : %zu,   file piu' prelevato : %s per %d volte\n",
              std::size_t{270}, "KEPS0.ZIP   ", 77);
  expect_same("%02d/%02d/%s ore: %02d.%02d", 5, 12, "26", 0, 9);
  // The sign counts in the width, so -3 stays "-3", and 100 overflows its field of 2.
  expect_same("%02d/%02d/%02d", -3, 100, 7);
  expect_same("%04d", 1225);
  // "%04x" is refused by the hand-written parser after "%05d" has already been written. That part
  // must be discarded and the whole format done again, giving "00042 00ff 07" with nothing
  // doubled.
  expect_same("%05d %04x %02lld", 42, 255, 7LL);
  expect_same("\xdb  %35.35s      \xdb\n", "Morvek v3.9i");
  expect_same("\xdb%-43.43s\xdb\n", " Packet Address QZ9ZZZ@QZ9ZZZ.ITA.EU and a tail past the box");
  // "1225" + 2 points at "25", so the date comes out as "25/12".
  expect_same(" of %.2s/%.2s (yesterday)", "1225" + 2, "1225");
  // ".*" takes its int before the string, and 3 leaves "abc".
  expect_same("'%.*s'", 3, "abcdef");
  expect_same("%lld line%s%s in %s, at least 2 are needed", 1LL, "", " of 12/25", "a, b and c");
  expect_same("100%% %c%c", 'o', 'k');
  expect_same("%s", "");
  // With an empty format the parser's loop never runs, and only the head remains.
  expect_same("");
  expect_same("no conversion at all");
}

// One conversion with its flags, width, precision and length, made up at
// random, between two texts; the argument of its type.
TEST(TextFormat, RandomConversionsAsTheCLibraryWritesThem) {
  std::mt19937_64 random(23);
  auto pick = [&random](const std::vector<std::string>& from) {
    return from[random() % from.size()];
  };
  // "+", " " and "#" are not known to the hand-written parser and force the fallback. Repeated
  // empty entries here and below make plain conversions more frequent.
  const std::vector<std::string> flags = {"", "", "-", "0", "-0", "0-", "+", " ", "#", "--"};
  const std::vector<std::string> widths = {"", "", "1", "2", "3", "6", "12", "40", "*"};
  // A lone "." means precision 0, not no precision.
  const std::vector<std::string> precisions = {"", "", "", ".", ".0", ".2", ".6", ".30", ".*"};
  const std::vector<std::string> texts = {"", "QA1ABC", "a much longer text of forty-two characters",
                                          "\xff\xcd", "12/25"};
  // A negative width means left alignment, and a negative precision counts as none given.
  const std::vector<int> stars = {0, 1, -1, 5, -5, 12, -12, 30};
  for (int i = 0; i < 30000; ++i) {
    // The number indexes the conversions below and selects the case in the switch, so the two must
    // keep the same order.
    const int kind = static_cast<int>(random() % 9);
    static const char* const conversions[] = {"d", "ld", "lld", "u", "lu", "llu", "zu", "s", "c"};
    std::string spec = "%" + pick(flags) + pick(widths) + pick(precisions) + conversions[kind];
    if (random() % 10 == 0) spec = "%" + pick(flags) + pick(widths) + "x";  // never by hand
    const std::string format = pick(texts) + spec + pick(texts) + (random() % 4 == 0 ? "%%" : "");
    // The '*' is a width only if no '.' comes before it: "%*.2d" has a star width, "%5.*d" does
    // not. This relies on the texts holding neither character.
    const bool star_width = format.find("*") != std::string::npos &&
                            format.find("*") == format.find_first_of(".*");
    const bool star_precision = format.find(".*") != std::string::npos;
    const int width = stars[random() % stars.size()];
    const int precision = stars[random() % stars.size()];
    // The random shift of 0 to 63 bits mixes small and large magnitudes.
    const int64_t value = static_cast<int64_t>(random()) >> (random() % 64);
    const std::string text = pick(texts);
    // Star arguments go first, width before precision, as printf reads them. The type deduced for
    // the last argument is what reaches the variadic call.
    auto check = [&](auto argument) {
      const char* f = format.c_str();
      if (star_width && star_precision)
        EXPECT_EQ(appended(f, width, precision, argument), c_library_format(f, width, precision, argument))
            << f;
      else if (star_width)
        EXPECT_EQ(appended(f, width, argument), c_library_format(f, width, argument)) << f;
      else if (star_precision)
        EXPECT_EQ(appended(f, precision, argument), c_library_format(f, precision, argument)) << f;
      else
        EXPECT_EQ(appended(f, argument), c_library_format(f, argument)) << f;
    };
    // No entry in conversions ends in 'x', so the last letter is enough to tell the replaced spec,
    // whatever kind says.
    if (spec.back() == 'x') {
      check(static_cast<unsigned>(value));
      continue;
    }
    // Each cast gives the exact type the conversion reads; another type would be undefined
    // behaviour.
    switch (kind) {
      case 0: check(static_cast<int>(value)); break;
      case 1: check(static_cast<long>(value)); break;
      case 2: check(static_cast<long long>(value)); break;
      case 3: check(static_cast<unsigned>(value)); break;
      case 4: check(static_cast<unsigned long>(value)); break;
      case 5: check(static_cast<unsigned long long>(value)); break;
      case 6: check(static_cast<std::size_t>(value)); break;
      case 7: check(text.c_str()); break;
      case 8: check(static_cast<int>(static_cast<unsigned char>(value))); break;
    }
    // One bad format is enough to report, so the remaining rounds are skipped.
    if (HasFailure()) break;
  }
}

TEST(TextFormat, StringsOfAnyLength) {
  const std::string long_text(5000, 'x');
  EXPECT_EQ(strprintf("[%s]", long_text.c_str()), "[" + long_text + "]");
  // Width 300 is under the hand-written parser's limit of 1 << 20, so this is done by hand and not
  // through the 256-byte buffer of the fallback.
  EXPECT_EQ(strprintf("[%-300d]", 7), c_library_format("[%-300d]", 7));
  std::string out = "keep ";
  appendf(out, "%s and %d", "this", 2);
  EXPECT_EQ(out, "keep this and 2");
}

}  // namespace
}  // namespace edge
