#include "message_line.h"

#include "scan_text.h"

namespace morvek {

namespace {

// "%*s %*s ... %*1c%[0-9]" with `words` words skipped: the digits right
// after the first character of the next word.
bool size_after_words(std::string_view rest, int words, std::string_view& digits) {
  text_scanner scan(rest);
  std::string_view skipped;
  for (int i = 0; i < words; ++i) {
    if (!scan.word(skipped)) return false;
    scan.skip_space();
  }
  return scan.chars(skipped, 1) && scan.run(digits, is_digit);
}

}  // namespace

int32_t first_random(uint32_t seed) {
  // The portable generator of the C standard.
  uint32_t next = seed * 1103515245u + 12345u;
  return static_cast<int32_t>((next / 65536u) % 32768u);
}

void parse_message_line(message_details& message, int32_t random_size_limit,
                        const clock_source& clock, std::string_view rest) {
  uint32_t seed = static_cast<uint32_t>(clock.now());
  message = message_details{};

  // The class is the last letter of the first word, cut at 7 characters.
  text_scanner scan(rest);
  std::string_view first;
  if (scan.word(first, 7)) {
    switch (first.back()) {
      case 'A': message.ack_flag = true; break;
      case 'B': message.bulletin_flag = true; break;
      case 'P': message.private_flag = true; break;
      default: break;
    }
  }

  // The size stands in the third word ("#1500"), or else in the fourth.
  std::string_view digits;
  if (size_after_words(rest, 2, digits) || size_after_words(rest, 3, digits))
    message.message_size = digits_value(digits);

  if (message.message_size == 0 && random_size_limit > 5)
    message.message_size = first_random(seed) % random_size_limit;
}

}  // namespace morvek
