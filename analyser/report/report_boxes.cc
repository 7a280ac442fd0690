/*
 * Builds the CP437 lines framing report sections; the closing line is made once, on first use,
 * then shared.
 */
#include "report/report_boxes.h"

namespace morvek {

std::string box_line(char left, char fill, char joint, char right,
                     std::initializer_list<int> widths) {
  std::string line = " ";
  line += left;
  bool first = true;
  for (int width : widths) {
    if (!first) line += joint;
    first = false;
    line.append(static_cast<std::size_t>(width), fill);
  }
  line += right;
  line += '\n';
  return line;
}

const std::string& bottom_box_line() {
  // With one width the joint goes unused; the line is 79 bytes, line end included.
  static const std::string line = box_line('\xd4', '\xcd', '\xcd', '\xbe', {75});
  return line;
}

}  // namespace morvek
