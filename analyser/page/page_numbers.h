// Numbers as the page shows them: with the thousands separators of Italian
// (1.234.567), and byte counts also in KB, MB or GB with the exact count in
// the title of their element.
#pragma once

#include <cstdint>
#include <string>

namespace morvek {

// Appends `value` with a dot between each group of three digits.
void append_number(std::string& out, int64_t value);

// The most that put_number writes: a sign, 19 digits and 6 dots.
inline constexpr int number_room = 26;
// What append_number appends, written at `at` (room for number_room
// characters), for a caller that gathers a row's fields before it appends
// them; the end of the number is returned. Held equal to the digits of
// to_chars with their dots put in one by one (page_numbers_test).
char* put_number(char* at, int64_t value);
std::string number_text(int64_t value);

// Hundredths as a number with two decimals after a comma ("1.234,56",
// "0,05", "-0,50").
void append_hundredths(std::string& out, int64_t hundredths);
std::string hundredths_text(int64_t hundredths);

// A duration in seconds as hours, minutes and seconds ("0:00:20",
// "1:02:05", "30:00:00"); a negative one as 0:00:00.
void append_duration(std::string& out, int64_t seconds);

// A byte count in the unit that suits it, in steps of 1024 with one decimal
// (comma) from KB up: "512 byte", "1,5 KB", "263,7 MB".
std::string byte_size(int64_t bytes);

// The attributes and content of an element that shows a byte count: from
// 1024 bytes up ` title="276.542.848 byte">263,7 MB`, below it `>512 byte`.
// Appended after the element's name, so that `<td` or `<strong` comes
// first.
void append_bytes_element(std::string& out, int64_t bytes);

}  // namespace morvek
