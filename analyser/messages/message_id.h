// The ids of the bulletins and messages that a run posts.
//
// The BBS keeps the id of every message it has stored ("$" and the id after
// the sender in the message head) and drops a message whose id it has seen
// already. So every message gets an id made only of what identifies it: the
// BBS's callsign, the period the run reports on and the directive line.
// The same run for the same period gives the same ids, and a run repeated
// by hand or by a timer catching up posts nothing new; any other message
// gets another id.
//
// An id is 12 characters, digits and upper-case letters (the BBS keeps 12;
// it drops a message whose id is longer): the period first, readable, then
// base 36 digits of a hash of the rest, up to the 12 characters.
//
//   period   daily: yesterday as YYMMDD ("261221" for 21 December 2026);
//            weekly (/T): the Sunday-to-Saturday week as YYWww, the year of
//            its Sunday and the week number of that Sunday as the C
//            library's "%U" counts it ("26W50" for 13 to 19 December 2026).
//            It is the week the scan read where the BBS's week names chose
//            it; otherwise, without /F, the week that has just ended (the
//            one whose Saturday is yesterday or the last Saturday before
//            it), and with /F nn week nn of yesterday's year, or of the
//            year before when week nn has not begun yet.
//   hash     the 64-bit FNV-1a hash of the bytes of
//            "<bbs>\n<period>\n<WORD>\n<CALL>\n<show>\n<title>": the BBS's
//            callsign as configured, the period as above, the directive
//            word in upper case (COMPLETO, PARZIALE), the callsign field in
//            upper case without the blanks that fill it to six characters,
//            the show digit, and the title exactly as the configuration
//            writes it, placeholders unexpanded (so that $D, today's date,
//            does not make a repeated run's message a new one); taken
//            modulo 36 to the power of the number of digits left, written
//            in base 36 (0-9, then A-Z) with leading zeros.
//
// For example the daily run for 21 December 2026 gives the directive
// "1 ALL    COMPLETO Rapporto $G del $D" of the BBS QZ9ZZZ the id
// 261221 followed by six base 36 digits, the same on every run for that day.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"

namespace morvek {

// The period part of the ids of a run: `yesterday`, whether the run is
// weekly (/T), the week of /F (below 1: none) and a day of the week the scan
// read (0: none was chosen by the BBS's week names).
std::string message_period(calendar_date yesterday, bool weekly, int32_t forced_week,
                           calendar_date chosen_week = 0);

// The id of one message of a directive line: `period` from message_period,
// the BBS's callsign, the directive's word and callsign field as read, its
// show digit and its title as written.
std::string message_id(std::string_view period, std::string_view bbs_callsign,
                       std::string_view directive_word, std::string_view callsign,
                       int show_flag, std::string_view title);

}  // namespace morvek
