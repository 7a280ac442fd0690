// Bar charts of the web page, drawn as inline SVG.
//
// Each chart is a figure with a visible title, a value axis with round
// ticks and a title of its own, a label for what the bars are, the value of
// every bar written beside it, and a text alternative that lists the same
// numbers. Coordinates are whole numbers and every element stands on a line
// of its own, so that a page is plain to compare. Colours come from the
// page's style sheet (classes s0 to s9), so the charts follow its light and
// dark modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvek {

struct chart_bar {
  std::string label;            // bytes from the log or the configuration
  std::vector<int64_t> values;  // one for each series
};

struct bar_chart {
  std::string id;  // unique in the page: the ids of its parts begin with it
  // The page's own texts, in HTML.
  std::string title;
  std::string category_axis;  // what the bars stand for
  std::string value_axis;     // what their length counts
  // Bytes from the log or the configuration, escaped when drawn.
  std::vector<std::string> series;
  std::vector<int> colours;  // the colour class of each series, 0 to 9
  std::vector<chart_bar> bars;
};

// One row for each bar, its series side by side in the row.
std::string horizontal_bar_chart(const bar_chart& chart);

// One column for each bar, its series stacked from the axis up, the total
// above.
std::string stacked_column_chart(const bar_chart& chart);

// The end of a value axis for values up to `most`: a multiple of a round
// step (1, 2 or 5 times a power of ten) with at most five steps, at least 1.
int64_t axis_end(int64_t most, int64_t& step);

}  // namespace morvek
