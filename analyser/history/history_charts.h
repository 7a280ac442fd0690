// Charts of the weeks, one after the other from the oldest on the left, as
// inline SVG in the style of the page's other charts: a figure with a
// visible title, a value axis with round ticks and a title of its own, the
// weeks named by their Sundays below (as many as there is room for), every
// value in the title of its mark, a text alternative with the same numbers,
// and a legend when there is more than one series. Each chart is drawn
// twice, 960 units wide for a wide screen and 360 for a phone, the page's
// style sheet showing one; neither writes values beside its marks, so no
// label stands over another however many the weeks.
//
// Columns stack their series (each with its colour and, when there are
// several, its pattern); lines draw each series in its colour with a dash
// of its own. A week without a log has no column and breaks the lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform.h"

namespace morvek {

struct weekly_series {
  std::string name;  // HTML
  int colour = 1;    // 0 to 9, the page's series colours
  std::vector<int64_t> values;  // one for each week, the oldest first
};

struct weekly_chart {
  std::string id;     // unique in the page
  std::string title;  // HTML
  std::string value_axis;  // HTML
  std::vector<calendar_date> sundays;  // the weeks, the oldest first
  std::vector<bool> with_log;          // whether a log holds the week
  std::vector<weekly_series> series;
  bool lines = false;  // lines instead of stacked columns
  std::string note_html;
};

std::string weekly_chart_figure(const weekly_chart& chart);

// "dd/mm/yy" of a date.
std::string short_date_text(calendar_date date);

}  // namespace morvek
