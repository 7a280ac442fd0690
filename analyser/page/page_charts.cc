#include "page/page_charts.h"

#include <algorithm>
#include <numeric>

#include "page/html_text.h"
#include "edge/text_format.h"

namespace morvek {

using edge::appendf;

int64_t axis_end(int64_t most, int64_t& step) {
  if (most < 1) most = 1;
  constexpr int most_steps = 5;
  step = 1;
  for (int64_t power = 1;; power *= 10) {
    for (int64_t factor : {1, 2, 5}) {
      step = factor * power;
      if ((most + step - 1) / step <= most_steps) return (most + step - 1) / step * step;
    }
  }
}

namespace {

long long wide(int64_t value) { return static_cast<long long>(value); }

// value / end of `span` pixels, at least 1 for a value above 0.
int64_t scaled(int64_t value, int64_t end, int64_t span) {
  if (value <= 0) return 0;
  return std::max<int64_t>(1, value * span / end);
}

int64_t total_of(const chart_bar& bar) {
  return std::accumulate(bar.values.begin(), bar.values.end(), int64_t{0});
}

// The text alternative: every bar with a value, and its numbers.
std::string description(const bar_chart& chart) {
  std::string text;
  for (const chart_bar& bar : chart.bars) {
    const int64_t total = total_of(bar);
    if (total <= 0) continue;
    if (!text.empty()) text += "; ";
    append_html_text(text, bar.label);
    text += ": ";
    if (chart.series.size() <= 1) {
      text += std::to_string(total);
      continue;
    }
    text += std::to_string(total) + " (";
    bool first = true;
    for (std::size_t s = 0; s < chart.series.size() && s < bar.values.size(); ++s) {
      if (bar.values[s] == 0) continue;
      if (!first) text += ", ";
      first = false;
      append_html_text(text, chart.series[s]);
      text += " " + std::to_string(bar.values[s]);
    }
    text += ")";
  }
  return text.empty() ? "nessun valore" : text;
}

void open_figure(std::string& out, const bar_chart& chart, const char* box_class, int width,
                 int64_t height) {
  const char* id = chart.id.c_str();
  appendf(out, "<figure id=\"%s\">\n<figcaption id=\"%s-t\">", id, id);
  out += chart.title;
  appendf(out, "</figcaption>\n<div class=\"%s\">\n", box_class);
  appendf(out,
          "<svg viewBox=\"0 0 %d %lld\" role=\"img\" aria-labelledby=\"%s-t\" "
          "aria-describedby=\"%s-d\">\n",
          width, wide(height), id, id);
  out += "<title>";
  out += chart.title;
  appendf(out, "</title>\n<desc id=\"%s-d\">", id);
  out += description(chart);
  out += "</desc>\n";
}

void close_figure(std::string& out, const bar_chart& chart) {
  out += "</svg>\n</div>\n";
  if (chart.series.size() > 1) {
    out += "<ul class=\"legend\">\n";
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      appendf(out, "<li><span class=\"key s%d\" aria-hidden=\"true\">&#9632;</span> ",
              s < chart.colours.size() ? chart.colours[s] : 0);
      append_html_text(out, chart.series[s]);
      out += "</li>\n";
    }
    out += "</ul>\n";
  }
  out += "</figure>\n";
}

void text_at(std::string& out, const char* css_class, int64_t x, int64_t y,
             const std::string& html) {
  appendf(out, "<text class=\"%s\" x=\"%lld\" y=\"%lld\">%s</text>\n", css_class, wide(x), wide(y),
          html.c_str());
}

void line(std::string& out, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  appendf(out, "<line class=\"ax\" x1=\"%lld\" y1=\"%lld\" x2=\"%lld\" y2=\"%lld\"/>\n", wide(x1),
          wide(y1), wide(x2), wide(y2));
}

void rect(std::string& out, int colour, int64_t x, int64_t y, int64_t width, int64_t height) {
  appendf(out, "<rect class=\"s%d\" x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\"/>\n",
          colour, wide(x), wide(y), wide(width), wide(height));
}

int colour_of(const bar_chart& chart, std::size_t series) {
  return series < chart.colours.size() ? chart.colours[series] : 1;
}

}  // namespace

std::string horizontal_bar_chart(const bar_chart& chart) {
  // Narrow enough to be read on a phone at its own size: labels
  // right-aligned up to x 96, bars from 102 over 210 pixels, their values
  // after them; the value axis below.
  constexpr int width = 360, label_end = 96, plot_left = 102, plot_width = 210, top = 24;
  constexpr int bar_height = 12, bar_pitch = 14, row_gap = 8;
  const std::size_t series = std::max<std::size_t>(1, chart.series.size());
  const int64_t row_height = static_cast<int64_t>(series) * bar_pitch + row_gap;
  const int64_t bottom = top + static_cast<int64_t>(chart.bars.size()) * row_height;
  int64_t most = 0;
  for (const chart_bar& bar : chart.bars)
    for (int64_t value : bar.values) most = std::max(most, value);
  int64_t step = 1;
  const int64_t end = axis_end(most, step);

  std::string out;
  open_figure(out, chart, "chart", width, bottom + 42);
  text_at(out, "l", label_end, 16, chart.category_axis);
  for (std::size_t row = 0; row < chart.bars.size(); ++row) {
    const chart_bar& bar = chart.bars[row];
    const int64_t row_top = top + static_cast<int64_t>(row) * row_height;
    text_at(out, "l", label_end, row_top + row_height / 2 + 4, html_text(bar.label));
    for (std::size_t s = 0; s < series && s < bar.values.size(); ++s) {
      const int64_t y = row_top + row_gap / 2 + static_cast<int64_t>(s) * bar_pitch;
      const int64_t length = scaled(bar.values[s], end, plot_width);
      if (length > 0) rect(out, colour_of(chart, s), plot_left, y, length, bar_height);
      text_at(out, "v", plot_left + length + 4, y + 10, std::to_string(bar.values[s]));
    }
  }
  line(out, plot_left, top, plot_left, bottom);
  line(out, plot_left, bottom, plot_left + plot_width, bottom);
  for (int64_t tick = 0; tick <= end; tick += step) {
    const int64_t x = plot_left + tick * plot_width / end;
    line(out, x, bottom, x, bottom + 4);
    text_at(out, "m", x, bottom + 16, std::to_string(tick));
  }
  text_at(out, "m", plot_left + plot_width / 2, bottom + 34, chart.value_axis);
  close_figure(out, chart);
  return out;
}

std::string stacked_column_chart(const bar_chart& chart) {
  // The value axis at x 56, a column every 24 pixels, the plot 200 pixels
  // high above y 224; the labels of the columns and the axis title below.
  constexpr int plot_left = 56, pitch = 24, column_width = 16, top = 24, plot_height = 200;
  const int64_t columns = static_cast<int64_t>(chart.bars.size());
  const int64_t width = plot_left + columns * pitch + 8;
  const int64_t bottom = top + plot_height;
  int64_t most = 0;
  for (const chart_bar& bar : chart.bars) most = std::max(most, total_of(bar));
  int64_t step = 1;
  const int64_t end = axis_end(most, step);

  std::string out;
  open_figure(out, chart, "chart wide", static_cast<int>(width), bottom + 48);
  for (int64_t tick = 0; tick <= end; tick += step) {
    const int64_t y = bottom - tick * plot_height / end;
    line(out, plot_left - 4, y, plot_left, y);
    text_at(out, "l", plot_left - 6, y + 4, std::to_string(tick));
  }
  appendf(out, "<text class=\"m\" transform=\"rotate(-90)\" x=\"%lld\" y=\"14\">%s</text>\n",
          wide(-(top + plot_height / 2)), chart.value_axis.c_str());
  for (int64_t column = 0; column < columns; ++column) {
    const chart_bar& bar = chart.bars[static_cast<std::size_t>(column)];
    const int64_t x = plot_left + column * pitch + (pitch - column_width) / 2;
    // Each segment from the running sum: the column's height is that of its
    // total, whatever the rounding of its parts.
    int64_t sum = 0;
    for (std::size_t s = 0; s < bar.values.size(); ++s) {
      if (bar.values[s] <= 0) continue;
      const int64_t low = scaled(sum, end, plot_height);
      sum += bar.values[s];
      const int64_t high = scaled(sum, end, plot_height);
      if (high > low) rect(out, colour_of(chart, s), x, bottom - high, column_width, high - low);
    }
    if (sum > 0)
      text_at(out, "m v", x + column_width / 2, bottom - scaled(sum, end, plot_height) - 4,
              std::to_string(sum));
    text_at(out, "m", x + column_width / 2, bottom + 16, html_text(bar.label));
  }
  line(out, plot_left, top, plot_left, bottom);
  line(out, plot_left, bottom, plot_left + columns * pitch, bottom);
  text_at(out, "m", plot_left + columns * pitch / 2, bottom + 40, chart.category_axis);
  close_figure(out, chart);
  return out;
}

}  // namespace morvek
