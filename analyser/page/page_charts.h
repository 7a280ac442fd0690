// Bar charts of the web page, drawn as inline SVG.
//
// Each chart is a figure with a visible title, a value axis with round
// ticks and a title of its own, a label for what the bars are, the value of
// every bar written beside it and in the bar's own title, and a text
// alternative that lists the same numbers. Every label has room of its own
// whatever the values: the widths come from the longest labels. Colours come
// from the page's style sheet (classes s0 to s9), so the charts follow its
// light and dark modes; a chart of more than one series fills each with its
// own pattern (f0 to f9, from the definitions of chart_patterns()) as well,
// and names them in a legend of the same patterns. Coordinates are whole
// numbers and every element stands on a line of its own, so that a page is
// plain to compare.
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
  bool stacked = false;  // the series of a bar one after the other, its total at the end
  std::string note_html;  // said beside the chart, when not empty
  // The values are hundredths, written with two decimals ("1,25"), the
  // ticks of the axis with as many as they need ("0,5").
  bool hundredths = false;
};

// One row for each bar, its series side by side in the row (or one after
// the other when stacked).
std::string horizontal_bar_chart(const bar_chart& chart);

// One column for each bar, its series stacked from the axis up, the total
// above.
std::string stacked_column_chart(const bar_chart& chart);

// The same chart twice: as columns on a wide screen and as rows on a narrow
// one (and on paper as columns), the page's style sheet showing one.
std::string column_or_row_chart(const bar_chart& chart);

// The patterns of the series, once in a page that has a chart of more than
// one series.
std::string chart_patterns();

// The end of a value axis for values up to `most`: a multiple of a round
// step (1, 2 or 5 times a power of ten) with at most `most_steps` steps, at
// least 1.
int64_t axis_end(int64_t most, int64_t& step, int most_steps = 5);

// The width of `text` (UTF-8) drawn at `font_size`, an estimate on the
// large side of the page's fonts.
int64_t text_width(const std::string& text, int font_size);

}  // namespace morvek
