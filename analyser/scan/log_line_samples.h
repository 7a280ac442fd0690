// Lines as the BBS writes them, and damaged ones, for the tests that hold
// the hand-written decoding equal to sscanf with the BBS's formats.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace morvek {

// The rest of a message line: the message number with its class, the
// addresses, the size in brackets (or not), a subject.
inline std::string sample_message_rest(std::mt19937& random) {
  static const char* const calls[] = {"QA1ABC", "qa2xy", "QB3Q", "QA9BBS", "Q1", "QZ9ZZZ"};
  static const char* const areas[] = {"ALL@WW", "DX@EU", "QA2XY@", "LOCAL@", "SALE@ITA"};
  const char* call = calls[random() % 6];
  std::string number = std::to_string(random() % 200000);
  std::string klass(1, "PBATX7"[random() % 6]);
  std::string size = std::to_string(random() % 3 == 0 ? random() : random() % 20000);
  switch (random() % 7) {
    case 0:
      return " " + number + klass + " F:" + call + " T:" + areas[random() % 5] + " [" + size +
             "] S:Hello";
    case 1:
      return " " + number + " V:" + call + " [" + size + "]";
    case 2:
      return " B:" + number + "_" + call + " V:" + call;
    case 3:
      return " " + number;
    case 4:
      return " " + number + klass + " " + call + " #" + size;  // size in the third word
    case 5:
      return " " + number + klass + " ALL X $" + size;  // and in the fourth
    default:
      return "";
  }
}

// A whole log line: "mmddhhmmsscc", the code, the rest.
inline std::string sample_log_line(std::mt19937& random) {
  static const char* const codes[] = {"MS", "MR", "M<",  "M>",   "MW",    "MX",   "MF",    "MN",
                                      "CA", "CI", "C@",  "XB",   "XD",    "YD",   "YU",    "DX",
                                      "SI", "SA", "MLM", "DGET", "DBGET", "DXG1", "DTYPE", "M"};
  char head[16];
  std::snprintf(head, sizeof head, "%02u%02u%02u%02u%02u%02u", static_cast<unsigned>(random() % 13),
                static_cast<unsigned>(random() % 32), static_cast<unsigned>(random() % 24),
                static_cast<unsigned>(random() % 60), static_cast<unsigned>(random() % 60),
                static_cast<unsigned>(random() % 60));
  std::string code = codes[random() % 24];
  std::string rest;
  if (code[0] == 'M')
    rest = sample_message_rest(random);
  else if (code[0] == 'C')
    rest = " QA1ABC-" + std::to_string(random() % 16);
  else if (code == "DX")
    rest = " PG\\ECHO QA1ABC 3";
  else if (code[0] == 'D' || code[0] == 'Y')
    rest = " C:\\FBB\\YAPP\\REPORT.ZIP";
  else if (code[0] == 'S')
    rest = " *** BBS Initialize";
  return head + code + rest;
}

// `text` with a few of the damages a log can suffer: bytes replaced by
// digits, signs, white space of every kind, letters, NUL or bytes above
// 0x7F; bytes cut out or put in; the line cut short.
inline std::string damaged(std::string text, std::mt19937& random) {
  static const char noise[] = "0123456789+- \t\v\f\r  Aa#[]\\:@.\x80\xff";
  int damages = static_cast<int>(random() % 4);
  for (int i = 0; i < damages; ++i) {
    std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    char c = noise[random() % sizeof noise];  // the final NUL included
    switch (random() % 4) {
      case 0:
        if (at < text.size()) text[at] = c;
        break;
      case 1:
        text.insert(at, 1, c);
        break;
      case 2:
        if (at < text.size()) text.erase(at, 1 + random() % 3);
        break;
      default:
        text.resize(at);
        break;
    }
  }
  return text;
}

}  // namespace morvek
