#include "scan/message_line.h"

#include <cstring>

#include "scan/scan_text.h"

namespace morvek {

using edge::clock_source;

namespace {

// The words of a rest, as "%s" reads them: runs of characters other than
// white space, the white space between them skipped.
class word_walk {
 public:
  explicit word_walk(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The next word; empty at the end of the text.
  std::string_view next() {
    while (at_ < end_ && is_scan_space(*at_)) ++at_;
    const char* begin = at_;
    at_ = word_end(at_, end_);
    return std::string_view(begin, static_cast<std::size_t>(at_ - begin));
  }

 private:
  const char* at_;
  const char* end_;
};

// "%*1c%[0-9]" at the start of a word: the digits right after its first
// character, empty when there are none.
std::string_view digits_after_first(std::string_view word) {
  std::size_t end = 1;
  while (end < word.size() && is_digit(word[end])) ++end;
  return word.size() > 1 ? word.substr(1, end - 1) : std::string_view();
}

}  // namespace

int32_t first_random(uint32_t seed) {
  // The portable generator of the C standard.
  uint32_t next = seed * 1103515245u + 12345u;
  return static_cast<int32_t>((next / 65536u) % 32768u);
}

void parse_message_line(message_details& message, int32_t random_size_limit,
                        const clock_source& clock, std::string_view rest) {
  // The text ends at its first NUL, as a C string would.
  const void* nul = std::memchr(rest.data(), '\0', rest.size());
  if (nul != nullptr)
    rest = rest.substr(0, static_cast<std::size_t>(static_cast<const char*>(nul) - rest.data()));
  parse_message_text(message, random_size_limit, clock, rest);
}

void parse_message_text(message_details& message, int32_t random_size_limit,
                        const clock_source& clock, std::string_view rest) {
  parse_message_words(message, rest);
  draw_message_size(message, random_size_limit, clock);
}

void draw_message_size(message_details& message, int32_t random_size_limit,
                       const clock_source& clock) {
  // The clock is read only for a message that has no size of its own.
  if (message.message_size == 0 && random_size_limit > 5)
    message.message_size =
        first_random(static_cast<uint32_t>(clock.now())) % random_size_limit;
}

void parse_message_words(message_details& message, std::string_view rest) {
  message = message_details{};

  // One walk over the first four words does what the BBS's formats do:
  // "%7s ..." takes the class from the first word, cut at 7 characters;
  // "%*s %*s %*1c%[0-9]" the size from the third word ("#1500"), or else
  // "%*s %*s %*s %*1c%[0-9]" from the fourth.
  word_walk words(rest);
  std::string_view first = words.next();
  if (!first.empty()) {
    switch (first[first.size() < 7 ? first.size() - 1 : 6]) {
      case 'A': message.ack_flag = true; break;
      case 'B': message.bulletin_flag = true; break;
      case 'P': message.private_flag = true; break;
      default: break;
    }
  }
  std::string_view second = first.empty() ? first : words.next();
  std::string_view third = second.empty() ? second : words.next();
  std::string_view digits = digits_after_first(third);
  if (digits.empty() && !third.empty()) digits = digits_after_first(words.next());
  if (!digits.empty()) message.message_size = digits_value(digits);
}

}  // namespace morvek
