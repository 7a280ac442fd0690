/*
 * Draws bar charts as SVG inside HTML figures, using integer pixel arithmetic. Each public chart
 * function opens a figure, adds one or two drawings and closes the figure with its note and
 * legend. A drawing first measures its texts, from them fixes the margins and the value axis, and
 * only then writes its shapes. Bar labels and series names are escaped here, while titles, axis
 * names and notes go in as they stand and must already be HTML. The chart's id ties the caption,
 * the drawings and the description together.
 */
#include "page/page_charts.h"

#include <algorithm>
#include <numeric>

#include "edge/text_format.h"
#include "page/html_text.h"
#include "page/page_numbers.h"

namespace morvek {

using edge::appendf;

// Tries steps of 1, 2, 5, 10, 20, 50 and so on until `most`, rounded up to whole steps, needs no
// more than `most_steps` of them. For 37 and 5 steps, a step of 5 needs 8 and a step of 10 needs
// 4, so the step is 10 and the end 40. The result is at least 1 even when `most` is 0, so callers
// can divide by it.
int64_t axis_end(int64_t most, int64_t& step, int most_steps) {
  if (most < 1) most = 1;
  if (most_steps < 1) most_steps = 1;
  step = 1;
  for (int64_t power = 1;; power *= 10) {
    for (int64_t factor : {1, 2, 5}) {
      step = factor * power;
      if ((most + step - 1) / step <= most_steps) return (most + step - 1) / step * step;
    }
  }
}

int64_t text_width(const std::string& text, int font_size) {
  // Hundredths of the font size a character takes, for the wider of the
  // usual sans-serif faces.
  int64_t width = 0;
  // Counts bytes, so a text in code page 437 is measured one character at a time, but in escaped
  // or UTF-8 text each byte of a longer sequence adds its own width.
  for (unsigned char c : text) {
    if (c >= '0' && c <= '9')
      width += 60;
    else if (c == '.' || c == ',' || c == ' ' || c == '-' || c == ':')
      width += 32;
    else if (c == '/')
      width += 40;
    else if (c >= 'a' && c <= 'z')
      width += 58;
    else
      width += 78;  // capitals, signs and the pictures of code page 437
  }
  // Rounds up to a whole pixel: "12,5" is 212 hundredths, which at size 12 is 25.44 and gives 26.
  return (width * font_size + 99) / 100;
}

namespace {

// int64_t may be long or long long depending on the platform, while %lld needs long long.
long long wide(int64_t value) { return static_cast<long long>(value); }

// value / end of `span` pixels, at least 1 for a value above 0.
int64_t scaled(int64_t value, int64_t end, int64_t span) {
  // `end` must be above 0, which axis_end ensures. With 3 of 1000 over 200 pixels the division
  // gives 0, and the minimum keeps the bar visible at 1 pixel.
  if (value <= 0) return 0;
  return std::max<int64_t>(1, value * span / end);
}

int64_t total_of(const chart_bar& bar) {
  // The type of the starting value is the type of the sum; a plain 0 would add up in int.
  return std::accumulate(bar.values.begin(), bar.values.end(), int64_t{0});
}

// A value as its bar shows it.
std::string value_text(const bar_chart& chart, int64_t value) {
  return chart.hundredths ? hundredths_text(value) : number_text(value);
}

// A tick of the value axis, its decimals only as many as it needs.
std::string tick_text(const bar_chart& chart, int64_t tick) {
  if (!chart.hundredths) return number_text(tick);
  std::string text = hundredths_text(tick);
  while (text.back() == '0') text.pop_back();
  // In a text such as "10,00" the comma stops the loop above before it reaches the zero of the
  // whole part, and is then dropped itself, leaving "10". "2,50" becomes "2,5".
  if (text.back() == ',') text.pop_back();
  return text;
}

// Decides whether series have to be told apart: with more than one, the legend appears, bar titles
// and the description name the series, and bars take the other family of classes in bar_rect.
bool several(const bar_chart& chart) { return chart.series.size() > 1; }

int colour_of(const bar_chart& chart, std::size_t series) {
  // A series without a colour of its own falls back to colour 1.
  return series < chart.colours.size() ? chart.colours[series] : 1;
}

// The text alternative: every bar with a value, and its numbers.
std::string description(const bar_chart& chart) {
  // Builds a text of the form "label: total (series value, series value); label: total". Bars
  // whose total is not above 0 are left out, as are parts that are 0, and the brackets appear only
  // with several series.
  std::string text;
  for (const chart_bar& bar : chart.bars) {
    const int64_t total = total_of(bar);
    if (total <= 0) continue;
    if (!text.empty()) text += "; ";
    append_html_text(text, bar.label);
    text += ": ";
    text += value_text(chart, total);
    if (!several(chart)) continue;
    text += " (";
    bool first = true;
    for (std::size_t s = 0; s < chart.series.size() && s < bar.values.size(); ++s) {
      if (bar.values[s] == 0) continue;
      if (!first) text += ", ";
      first = false;
      append_html_text(text, chart.series[s]);
      text += " ";
      text += value_text(chart, bar.values[s]);
    }
    text += ")";
  }
  return text.empty() ? "nessun valore" : text;
}

// The drawing of a chart; the second drawing of the same chart (`id` not
// the chart's) is described by the first one's description.
void open_svg(std::string& out, const bar_chart& chart, const std::string& id, int64_t width,
              int64_t height) {
  // Both references use the chart's own id, whichever drawing this is: open_figure gives the
  // caption the "-t" id, and the description below carries the "-d" one.
  appendf(out,
          "<svg viewBox=\"0 0 %lld %lld\" role=\"img\" aria-labelledby=\"%s-t\" "
          "aria-describedby=\"%s-d\">\n",
          wide(width), wide(height), chart.id.c_str(), chart.id.c_str());
  out += "<title>" + chart.title + "</title>\n";
  // An id must be unique in a page, so a second drawing stops here and relies on the first one
  // having written the description.
  if (id != chart.id) return;
  appendf(out, "<desc id=\"%s-d\">", id.c_str());
  out += description(chart);
  out += "</desc>\n";
}

void open_figure(std::string& out, const bar_chart& chart, bool full) {
  const char* id = chart.id.c_str();
  appendf(out, "<figure id=\"%s\"%s>\n<figcaption id=\"%s-t\">", id, full ? " class=\"full\"" : "",
          id);
  out += chart.title;
  out += "</figcaption>\n";
}

void close_figure(std::string& out, const bar_chart& chart) {
  if (!chart.note_html.empty()) out += "<p class=\"note\">" + chart.note_html + "</p>\n";
  if (several(chart)) {
    out += "<ul class=\"legend\">\n";
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      // The sample takes the same class and colour number as the bars in bar_rect, so the legend
      // matches the drawing.
      appendf(out,
              "<li><svg viewBox=\"0 0 10 10\" aria-hidden=\"true\"><rect class=\"f%d\" "
              "width=\"10\" height=\"10\"/></svg> ",
              colour_of(chart, s));
      append_html_text(out, chart.series[s]);
      out += "</li>\n";
    }
    out += "</ul>\n";
  }
  out += "</figure>\n";
}

// `html` is written unchanged, so callers escape it first, as they do for bar labels with
// html_text.
void text_at(std::string& out, const char* css_class, int64_t x, int64_t y,
             const std::string& html) {
  appendf(out, "<text class=\"%s\" x=\"%lld\" y=\"%lld\">%s</text>\n", css_class, wide(x), wide(y),
          html.c_str());
}

void line(std::string& out, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  appendf(out, "<line class=\"ax\" x1=\"%lld\" y1=\"%lld\" x2=\"%lld\" y2=\"%lld\"/>\n", wide(x1),
          wide(y1), wide(x2), wide(y2));
}

// A bar, with its label and value in its title.
void bar_rect(std::string& out, const bar_chart& chart, std::size_t series, int64_t x, int64_t y,
              int64_t width, int64_t height, const chart_bar& bar) {
  appendf(out, "<rect class=\"%c%d\" x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\"><title>",
          several(chart) ? 'f' : 's', colour_of(chart, series), wide(x), wide(y), wide(width),
          wide(height));
  append_html_text(out, bar.label);
  if (several(chart)) {
    out += ", ";
    append_html_text(out, chart.series[series]);
  }
  out += ": ";
  out += value_text(chart, bar.values[series]);
  out += "</title></rect>\n";
}

// The value axis of a horizontal chart: from `left` over `span` pixels,
// ticks far enough apart for their labels.
struct value_axis {
  int64_t end = 1, step = 1;
};

// Starts with up to 5 steps and takes fewer until one step is as wide as the end tick's label plus
// 8 pixels. For a `most` of 37 over 80 pixels, a step of 10 up to 40 gives 20 pixels, too few for
// the 15 of "40" plus 8; with 3 steps allowed the step becomes 20, which gives 40 pixels. If even
// one step is too narrow, that last axis is used.
value_axis fitted_axis(const bar_chart& chart, int64_t most, int64_t span) {
  value_axis axis;
  for (int steps = 5; steps >= 1; --steps) {
    axis.end = axis_end(most, axis.step, steps);
    const int64_t label = text_width(tick_text(chart, axis.end), 12);
    if (span * axis.step / axis.end >= label + 8) break;
  }
  return axis;
}

std::string horizontal_svg(const bar_chart& chart, const std::string& id) {
  // Narrow enough to be read on a phone at its own size: the labels
  // right-aligned before the bars, the values after them, the value axis
  // below; each as wide as its longest text.
  constexpr int64_t width = 360, top = 24;
  const bool stacked = chart.stacked;
  // A stacked bar needs one line per row, otherwise each series gets its own. Three series side by
  // side make a row of 3 * 14 + 8 = 50 pixels, a stacked row 14 + 6 = 20.
  const std::size_t series = stacked ? 1 : std::max<std::size_t>(1, chart.series.size());
  const int64_t bar_height = 12, bar_pitch = 14, row_gap = stacked ? 6 : 8;
  const int64_t row_height = static_cast<int64_t>(series) * bar_pitch + row_gap;
  const int64_t bottom = top + static_cast<int64_t>(chart.bars.size()) * row_height;
  int64_t most = 0, label_width = text_width(chart.category_axis, 12), value_width = 0;
  for (const chart_bar& bar : chart.bars) {
    label_width = std::max(label_width, text_width(bar.label, 12));
    // The axis must hold the longest bar drawn: the total when stacked, the largest single value
    // otherwise.
    if (stacked) {
      most = std::max(most, total_of(bar));
      value_width = std::max(value_width, text_width(value_text(chart, total_of(bar)), 11));
    }
    for (int64_t value : bar.values) {
      if (stacked) continue;
      most = std::max(most, value);
      value_width = std::max(value_width, text_width(value_text(chart, value), 11));
    }
  }
  // The upper limit keeps long labels from taking more than 150 of the 360 pixels away from the
  // bars.
  const int64_t label_end = std::clamp<int64_t>(label_width + 4, 24, 150);
  const int64_t plot_left = label_end + 6;
  // The end tick's label centred on the end of the plot; the value of the
  // longest bar after it.
  int64_t step = 1;
  // The plot's width depends on the width of the end tick's label, and the final axis depends on
  // the plot's width. This first axis breaks the circle by giving an estimate of that label.
  const int64_t rough_end = axis_end(most, step);
  const int64_t tick_width = text_width(tick_text(chart, rough_end), 12);
  // The tighter of the two limits on the right edge wins. With plot_left at 102 and both texts 26
  // wide, the limits are 326 and 345, so the plot is 326 - 102 = 224 pixels. It never gets
  // narrower than 40.
  const int64_t plot_width = std::max<int64_t>(
      40, std::min(width - value_width - 8, width - tick_width / 2 - 2) - plot_left);
  const value_axis axis = fitted_axis(chart, most, plot_width);

  std::string out;
  open_svg(out, chart, id, width, bottom + 42);
  text_at(out, "l", label_end, 16, chart.category_axis);
  for (std::size_t row = 0; row < chart.bars.size(); ++row) {
    const chart_bar& bar = chart.bars[row];
    const int64_t row_top = top + static_cast<int64_t>(row) * row_height;
    text_at(out, "l", label_end, row_top + row_height / 2 + 4, html_text(bar.label));
    if (stacked) {
      // Each segment from the running sum, so that the bar is as long as
      // its total whatever the rounding of its parts.
      const int64_t y = row_top + row_gap / 2;
      // With an axis end of 40 over 100 pixels, two parts of 3 end at 7 and 15, so they are 7 and
      // 8 wide. Scaled separately they would be 7 each and fall one pixel short of the total.
      int64_t sum = 0;
      for (std::size_t s = 0; s < bar.values.size(); ++s) {
        if (bar.values[s] <= 0) continue;
        const int64_t low = scaled(sum, axis.end, plot_width);
        sum += bar.values[s];
        const int64_t high = scaled(sum, axis.end, plot_width);
        // A part too small to move the end by a pixel gets no rectangle, but it stays in the sum
        // and so in the bar's total.
        if (high > low) bar_rect(out, chart, s, plot_left + low, y, high - low, bar_height, bar);
      }
      if (sum > 0)
        text_at(out, "v", plot_left + scaled(sum, axis.end, plot_width) + 4, y + 10,
                value_text(chart, sum));
      continue;
    }
    for (std::size_t s = 0; s < series && s < bar.values.size(); ++s) {
      const int64_t y = row_top + row_gap / 2 + static_cast<int64_t>(s) * bar_pitch;
      const int64_t length = scaled(bar.values[s], axis.end, plot_width);
      // A value of 0 has no rectangle, yet its number is still written beside the axis, unlike an
      // empty stacked bar.
      if (length > 0) bar_rect(out, chart, s, plot_left, y, length, bar_height, bar);
      text_at(out, "v", plot_left + length + 4, y + 10, value_text(chart, bar.values[s]));
    }
  }
  line(out, plot_left, top, plot_left, bottom);
  line(out, plot_left, bottom, plot_left + plot_width, bottom);
  // The end is a multiple of the step, so the last tick falls exactly on the end of the plot.
  for (int64_t tick = 0; tick <= axis.end; tick += axis.step) {
    const int64_t x = plot_left + tick * plot_width / axis.end;
    line(out, x, bottom, x, bottom + 4);
    text_at(out, "m", x, bottom + 16, tick_text(chart, tick));
  }
  text_at(out, "m", plot_left + plot_width / 2, bottom + 34, chart.value_axis);
  out += "</svg>\n";
  return out;
}

std::string column_svg(const bar_chart& chart, const std::string& id) {
  // A column every 28 pixels, the plot 200 pixels high; the totals above
  // the columns, turned upright when they are wider than a column; the
  // labels of the columns and the axis title below.
  constexpr int64_t pitch = 28, column_width = 18, plot_height = 200;
  const int64_t columns = static_cast<int64_t>(chart.bars.size());
  int64_t most = 0, value_width = 0;
  for (const chart_bar& bar : chart.bars) {
    most = std::max(most, total_of(bar));
    value_width = std::max(value_width, text_width(value_text(chart, total_of(bar)), 11));
  }
  // The widest total decides for all columns, so they are turned together. Three digits at size 11
  // take 20 pixels and fit in the 24 allowed; four take at least 27 and are turned, and the top
  // margin then grows by the length of the text.
  const bool upright = value_width > pitch - 4;
  const int64_t top = upright ? value_width + 10 : 24;
  int64_t step = 1;
  const int64_t end = axis_end(most, step);
  // Leaves 22 pixels for the turned axis title, then the widest tick label, then 8 for the tick
  // mark and the gaps.
  const int64_t plot_left = 22 + text_width(tick_text(chart, end), 12) + 8;
  const int64_t width = plot_left + columns * pitch + 8;
  const int64_t bottom = top + plot_height;

  std::string out;
  open_svg(out, chart, id, width, bottom + 48);
  for (int64_t tick = 0; tick <= end; tick += step) {
    // SVG's y grows downwards, so heights are subtracted from the bottom line.
    const int64_t y = bottom - tick * plot_height / end;
    line(out, plot_left - 4, y, plot_left, y);
    text_at(out, "l", plot_left - 6, y + 4, tick_text(chart, tick));
  }
  // Turning by -90 degrees about the origin takes a point (x, y) to (y, -x), so the negative x
  // here lands at half the plot's height and the y of 14 becomes the distance from the left edge.
  appendf(out, "<text class=\"m\" transform=\"rotate(-90)\" x=\"%lld\" y=\"14\">%s</text>\n",
          wide(-(top + plot_height / 2)), chart.value_axis.c_str());
  for (int64_t column = 0; column < columns; ++column) {
    const chart_bar& bar = chart.bars[static_cast<std::size_t>(column)];
    const int64_t x = plot_left + column * pitch + (pitch - column_width) / 2;
    int64_t sum = 0;
    for (std::size_t s = 0; s < bar.values.size(); ++s) {
      if (bar.values[s] <= 0) continue;
      // Both edges come from the running sum, as in the stacked rows, so rounding of the parts
      // does not change a column's height.
      const int64_t low = scaled(sum, end, plot_height);
      sum += bar.values[s];
      const int64_t high = scaled(sum, end, plot_height);
      if (high > low)
        bar_rect(out, chart, s, x, bottom - high, column_width, high - low, bar);
    }
    if (sum > 0) {
      const int64_t centre = x + column_width / 2, above = bottom - scaled(sum, end, plot_height);
      // The upright text turns about a point 4 pixels above the column. The 4 added to its y
      // becomes a shift to the right after the turn, which moves the baseline off the centre line
      // so that the digits straddle it.
      if (upright)
        appendf(out,
                "<text class=\"v\" transform=\"rotate(-90 %lld %lld)\" x=\"%lld\" "
                "y=\"%lld\">%s</text>\n",
                wide(centre), wide(above - 4), wide(centre), wide(above - 4 + 4),
                value_text(chart, sum).c_str());
      else
        text_at(out, "m v", centre, above - 4, value_text(chart, sum));
    }
    text_at(out, "m", x + column_width / 2, bottom + 16, html_text(bar.label));
  }
  line(out, plot_left, top, plot_left, bottom);
  line(out, plot_left, bottom, plot_left + columns * pitch, bottom);
  text_at(out, "m", plot_left + columns * pitch / 2, bottom + 40, chart.category_axis);
  out += "</svg>\n";
  return out;
}

}  // namespace

std::string horizontal_bar_chart(const bar_chart& chart) {
  std::string out;
  open_figure(out, chart, false);
  out += "<div class=\"chart\">\n";
  out += horizontal_svg(chart, chart.id);
  out += "</div>\n";
  close_figure(out, chart);
  return out;
}

std::string stacked_column_chart(const bar_chart& chart) {
  std::string out;
  open_figure(out, chart, true);
  out += "<div class=\"chart wide\">\n";
  out += column_svg(chart, chart.id);
  out += "</div>\n";
  close_figure(out, chart);
  return out;
}

// Puts two drawings of the same data in one figure, in containers of different classes. The
// columns must come first, since they carry the description that the rows refer to; note and
// legend are written once for both.
std::string column_or_row_chart(const bar_chart& chart) {
  std::string out;
  open_figure(out, chart, true);
  out += "<div class=\"chart wide\">\n";
  out += column_svg(chart, chart.id);
  out += "</div>\n<div class=\"chart narrow\">\n";
  // The rows are drawn from a copy because stacking is forced on, so that each row shows the same
  // total as its column.
  bar_chart rows = chart;
  rows.stacked = true;
  // The suffix makes the id differ from the chart's, which is how open_svg knows to leave out a
  // second description.
  out += horizontal_svg(rows, chart.id + "-n");
  out += "</div>\n";
  close_figure(out, chart);
  return out;
}

std::string chart_patterns() {
  // Over the colour of each series, marks in the page's background colour:
  // none for s1, then lines, crossings and dots.
  static const char* const marks[10] = {
      "<circle class=\"dot\" cx=\"4\" cy=\"4\" r=\"1.6\"/>",
      "",
      "<path class=\"mk\" d=\"M-1 9L9 -1M-1 1L1 -1M7 9L9 7\"/>",
      "<path class=\"mk\" d=\"M0 4H8\"/>",
      "<path class=\"mk\" d=\"M-1 -1L9 9M7 -1L9 1M-1 7L1 9\"/>",
      "<path class=\"mk\" d=\"M4 0V8\"/>",
      "<path class=\"mk\" d=\"M0 4H8M4 0V8\"/>",
      "<path class=\"mk\" d=\"M0 0L8 8M8 0L0 8\"/>",
      "<circle class=\"dot\" cx=\"2\" cy=\"2\" r=\"1.2\"/><circle class=\"dot\" cx=\"6\" cy=\"6\" "
      "r=\"1.2\"/>",
      "<path class=\"mk\" d=\"M0 6L4 2L8 6\"/>",
  };
  std::string out = "<svg class=\"defs\" aria-hidden=\"true\">\n<defs>\n";
  // The bound must match the size of the table. Tiles are 8 by 8 in the drawing's own units, so
  // the marks keep their size whatever the size of the bar.
  for (int k = 0; k < 10; ++k)
    appendf(out,
            "<pattern id=\"p%d\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
            "<rect class=\"s%d\" width=\"8\" height=\"8\"/>%s</pattern>\n",
            k, k, marks[k]);
  out += "</defs>\n</svg>\n";
  return out;
}

}  // namespace morvek
