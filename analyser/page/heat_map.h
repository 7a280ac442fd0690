// A heat map of the web page, drawn as inline SVG: a grid of counts (the
// days of a period by the hours of the day), each cell coloured by the class
// of its count on a sequential scale and holding its count as text, with the
// total of each row and each column beside the grid.
//
// The map is drawn twice, as the hour chart is: as given on a wide screen
// (a row for each day, the hours across) and turned on a narrow one (the
// hours down the side, a column for each day), the page's style sheet
// showing one; on paper the wide one. The scale has five classes of counts
// up to the greatest of the grid, a sixth for none, named in a legend beside
// the map; its colours come from the style sheet (h0 to h5, the text on them
// t1 to t5), so that the map follows the page's light and dark modes. The
// numbers are those of the table that follows the map, as its description
// says.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

// The label of a row: on a wide screen one line ("mar 22/12"), in the turned
// map two ("mar" over "22/12"); `second` may be empty.
struct heat_label {
  std::string first, second;  // the page's own text, in HTML
};

struct heat_map {
  std::string id;     // unique in the page: the ids of its parts begin with it
  std::string title;  // HTML
  std::string row_axis, column_axis;  // what the rows and the columns are, in HTML
  std::vector<heat_label> rows;
  std::vector<std::string> columns;           // the labels of the columns, HTML
  std::string column_word;  // said before a column's label in the description ("ore")
  std::vector<std::vector<int64_t>> counts;   // by row, then column
};

inline constexpr int heat_classes = 5;

// The class of `count` on the scale of a grid whose greatest count is
// `most`: 0 for none, else 1 to 5, each a fifth of `most`.
int heat_class(int64_t count, int64_t most);

// The counts of each class 1 to 5, from and to, on the scale of `most`; a
// class no count can fall in (when `most` is under 5) has from > to.
struct heat_range {
  int64_t from = 0, to = 0;
};
std::array<heat_range, heat_classes + 1> heat_ranges(int64_t most);

// The figure: its title, the map in both shapes, the legend.
std::string heat_map_figure(const heat_map& map);

}  // namespace morvek
