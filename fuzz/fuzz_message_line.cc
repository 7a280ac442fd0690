// The class and size of a message line.
//
// Input: one byte that chooses random_size_limit, four bytes of clock, then
// the `rest` of the line. The result must be what sscanf gives with the
// formats of the message details ("%7s" for the class word, the digits
// after the first character of the third word, else of the fourth), the
// size capped at 2147483647; at most one class flag; a size from the
// generator only when the line gives none, and then below the limit.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "scan/message_line.h"

namespace {

using namespace morvek;
using edge::clock_source;

class fixed_clock : public clock_source {
 public:
  explicit fixed_clock(int64_t t) : t_(t) {}
  int64_t now() const override { return t_; }

 private:
  int64_t t_;
};

// The value of a run of digits, capped at 2147483647.
int32_t capped(const char* digits) {
  int64_t value = 0;
  for (const char* c = digits; *c != '\0'; ++c) {
    value = value * 10 + (*c - '0');
    if (value > 2147483647) return 2147483647;
  }
  return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::input in(data, size);
  static const int32_t limits[] = {0, 5, 6, 7, 5000, 32767, 32768, 2147483647};
  const int32_t limit = limits[in.byte() % 8];
  uint32_t seconds = 0;
  for (int i = 0; i < 4; ++i) seconds = seconds << 8 | in.byte();
  const fixed_clock clock(seconds);
  const std::string_view rest = in.rest();

  message_details message;
  message.message_size = -1;
  message.ack_flag = message.bulletin_flag = message.private_flag = true;
  parse_message_line(message, limit, clock, rest);

  // The C library reads the text up to its first NUL.
  const std::string c_rest(rest.substr(0, std::min(rest.size(), rest.find('\0'))));
  std::vector<char> word(c_rest.size() + 8), digits(c_rest.size() + 8);
  bool ack = false, bulletin = false, is_private = false;
  if (std::sscanf(c_rest.c_str(), "%7s %*s T: %*[^@] %*1s %*6s", word.data()) >= 1) {
    const char last = word[std::strlen(word.data()) - 1];
    ack = last == 'A';
    bulletin = last == 'B';
    is_private = last == 'P';
  }
  int32_t expected_size = 0;
  if (std::sscanf(c_rest.c_str(), "%*s %*s %*1c%[0-9]", digits.data()) == 1 ||
      std::sscanf(c_rest.c_str(), "%*s %*s %*s %*1c%[0-9]", digits.data()) == 1)
    expected_size = capped(digits.data());
  const bool random = expected_size == 0 && limit > 5;
  if (random) expected_size = first_random(seconds) % limit;

  FUZZ_CHECK(message.ack_flag == ack && message.bulletin_flag == bulletin &&
                 message.private_flag == is_private,
             "class A%d B%d P%d, sscanf gives A%d B%d P%d for '%s'", message.ack_flag,
             message.bulletin_flag, message.private_flag, ack, bulletin, is_private,
             fuzzing::visible(c_rest).c_str());
  FUZZ_CHECK(message.message_size == expected_size, "size %d, expected %d for '%s'",
             message.message_size, expected_size, fuzzing::visible(c_rest).c_str());
  FUZZ_CHECK(message.message_size >= 0, "negative size");
  if (random) FUZZ_CHECK(message.message_size < limit, "random size not below the limit");
  return 0;
}
