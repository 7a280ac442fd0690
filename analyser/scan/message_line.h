// The class and size of a message line (event code M and the kind).
#pragma once

#include <cstdint>
#include <string_view>

#include "edge/clock.h"
#include "state.h"

namespace morvek {

// The generator's first number, 0 to 32767, after seeding it with `seed`.
int32_t first_random(uint32_t seed);

// Reads the class flags and message_size from the `rest` of a message line.
// When the line gives no size (or 0) and random_size_limit is above 5, a
// pseudo-random size below that limit stands in for it; the generator is
// seeded with the clock's time at every call.
void parse_message_line(message_details& message, int32_t random_size_limit,
                        const edge::clock_source& clock, std::string_view rest);

// parse_message_line of a rest that holds no NUL byte.
void parse_message_text(message_details& message, int32_t random_size_limit,
                        const edge::clock_source& clock, std::string_view rest);

// What parse_message_text reads of the words of the rest alone: the class
// and the size, 0 when none is given (parse_message_text then draws one).
void parse_message_words(message_details& message, std::string_view rest);
// The size that parse_message_text gives a message without one.
void draw_message_size(message_details& message, int32_t random_size_limit,
                       const edge::clock_source& clock);

}  // namespace morvek
