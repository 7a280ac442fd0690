// The CP437 box lines that frame the sections of the activity report.
#pragma once

#include <initializer_list>
#include <string>

namespace morvek {

// One line of a box: a blank, `left`, runs of `fill` of the given widths
// with `joint` between them, `right` and a line end.
std::string box_line(char left, char fill, char joint, char right,
                     std::initializer_list<int> widths);

// The closing line of every boxed section: ╘ 75 × ═ ╛.
const std::string& bottom_box_line();

}  // namespace morvek
