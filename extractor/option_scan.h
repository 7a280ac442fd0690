// The two scans that option values go through: "%d" for numbers and "%s"
// for the /F name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentravo {

// What "%d" takes from the start of `text` on a 16-bit system: leading white
// space skipped, an optional sign, decimal digits; anything after the digits
// is ignored. The value is kept in signed 16 bits (it wraps as the 16-bit
// int did). No digits: no number.
std::optional<int16_t> scan_whole_number(std::string_view text);

// What "%s" takes: leading white space skipped, then the run of characters up
// to the next white space or the end. Only white space: no word.
std::optional<std::string> scan_word(std::string_view text);

}  // namespace zentravo
