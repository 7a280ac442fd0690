/*
 * Draws numbers per week as an HTML figure with inline SVG, either as stacked columns or as one
 * line per series. The figure holds the same chart twice, in a wide and a narrow drawing, followed
 * by the note and, with more than one series, a legend. Both drawings come from one function that
 * works out the axis, places the weeks in equal slots and then draws marks and labels in whole
 * units. Weeks without a log stay empty, so that they cannot be taken for weeks with a count of 0.
 */
#include "history/history_charts.h"

#include <algorithm>

#include "edge/text_format.h"
#include "page/html_text.h"
#include "page/page_charts.h"
#include "page/page_numbers.h"

namespace morvek {

using edge::appendf;
using edge::strprintf;

// The date is a decimal number YYYYMMDD, taken apart by division: 20240107 gives 07/01/24.
std::string short_date_text(calendar_date date) {
  return strprintf("%02d/%02d/%02d", static_cast<int>(date % 100),
                   static_cast<int>(date / 100 % 100), static_cast<int>(date / 10000 % 100));
}

namespace {

// Matches the %lld of the format strings, since int64_t may be another type on some platforms.
long long wide(int64_t value) { return static_cast<long long>(value); }

// The dash of the line of each series, so that colour never tells them
// apart alone; the same at the scale of the legend's sample.
const char* const dashes[] = {"", "6 3", "2 3", "9 3 2 3"};
const char* const legend_dashes[] = {"", "3 1.5", "1 1.5", "4 1.5 1 1.5"};
// The first dash is empty, a solid line; a fifth series would start again with it.
const char* dash_of(std::size_t series) { return dashes[series % 4]; }

// A line or its dash, as attributes.
std::string line_attributes(int colour, const char* dash) {
  std::string text = strprintf(" fill=\"none\" stroke-width=\"2\" style=\"stroke:var(--s%d)\"", colour);
  if (*dash != '\0') text += strprintf(" stroke-dasharray=\"%s\"", dash);
  return text;
}

// A single series needs no name beside its values and no legend.
bool several(const weekly_chart& chart) { return chart.series.size() > 1; }

// A series may be shorter than the list of weeks; the weeks it lacks count as 0.
int64_t value_at(const weekly_series& series, std::size_t week) {
  return week < series.values.size() ? series.values[week] : 0;
}

// A week beyond the end of with_log counts as one without a log.
bool with_log(const weekly_chart& chart, std::size_t week) {
  return week < chart.with_log.size() && chart.with_log[week];
}

int64_t total_at(const weekly_chart& chart, std::size_t week) {
  int64_t total = 0;
  for (const weekly_series& series : chart.series) total += value_at(series, week);
  return total;
}

// value / end of `span` units, at least 1 for a value above 0.
int64_t scaled(int64_t value, int64_t end, int64_t span) {
  if (value <= 0) return 0;
  // Multiplies before dividing to keep the precision. With an end of 1000 and a span of 180, a
  // value of 3 would come to 0 and vanish; it gets 1 unit. `end` must be above 0.
  return std::max<int64_t>(1, value * span / end);
}

// The text alternative: every week and its numbers.
std::string description(const weekly_chart& chart) {
  // Columns give the total first and the series in brackets, as in "dal 07/01/24: 12 (A 5, B 7)".
  // Several lines give just the series, because their sum is not drawn.
  std::string text;
  for (std::size_t week = 0; week < chart.sundays.size(); ++week) {
    if (!text.empty()) text += "; ";
    text += "dal " + short_date_text(chart.sundays[week]) + ": ";
    if (!with_log(chart, week)) {
      text += "nessun log";
      continue;
    }
    if (!chart.lines) append_number(text, total_at(chart, week));
    if (!several(chart)) continue;
    if (!chart.lines) text += " (";
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      if (s > 0) text += ", ";
      text += chart.series[s].name;
      text += " ";
      append_number(text, value_at(chart.series[s], week));
    }
    if (!chart.lines) text += ")";
  }
  return text.empty() ? "nessuna settimana" : text;
}

// `html` goes into the drawing as it stands, so it has to be escaped already.
void text_at(std::string& out, const char* css_class, int64_t x, int64_t y,
             const std::string& html) {
  appendf(out, "<text class=\"%s\" x=\"%lld\" y=\"%lld\">%s</text>\n", css_class, wide(x), wide(y),
          html.c_str());
}

void axis_line(std::string& out, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  appendf(out, "<line class=\"ax\" x1=\"%lld\" y1=\"%lld\" x2=\"%lld\" y2=\"%lld\"/>\n", wide(x1),
          wide(y1), wide(x2), wide(y2));
}

// The title of a mark: its week, its series, its value.
std::string mark_title(const weekly_chart& chart, std::size_t series, std::size_t week) {
  // Indexes sundays directly: `week` must be one of the chart's weeks.
  std::string title = "<title>dal " + short_date_text(chart.sundays[week]);
  if (several(chart)) {
    title += ", " + chart.series[series].name;
  }
  title += ": ";
  append_number(title, value_at(chart.series[series], week));
  return title + "</title>";
}

// `id` must differ between the drawings of a page, as it names the description. The title is
// referred to through chart.id, because both drawings share the one caption of the figure.
std::string weekly_svg(const weekly_chart& chart, const std::string& id, int64_t width) {
  constexpr int64_t top = 12, plot_height = 180;
  const int64_t weeks = static_cast<int64_t>(chart.sundays.size());
  int64_t most = 0;
  for (std::size_t week = 0; week < chart.sundays.size(); ++week) {
    // Stacked columns reach the sum of their series, lines only the largest single value, so the
    // axis has to cover a different maximum.
    if (!chart.lines) most = std::max(most, total_at(chart, week));
    for (const weekly_series& series : chart.series)
      if (chart.lines) most = std::max(most, value_at(series, week));
  }
  int64_t step = 1;
  // `step` becomes the distance of the ticks. `end` is a divisor below, so it has to be above 0
  // even when all values are 0.
  const int64_t end = axis_end(most, step);
  const int64_t label_width = text_width("00/00/00", 12);
  // The left margin holds the rotated axis title, then the widest tick label, then a gap.
  const int64_t plot_left = 22 + text_width(number_text(end), 12) + 8;
  // Room after the plot for half of the last week's label; a column at most
  // 28 units wide, so that a short history is not stretched.
  int64_t plot_width = width - label_width / 2 - 4 - plot_left;
  if (weeks > 0) plot_width = std::min(plot_width, 28 * weeks);
  const int64_t bottom = top + plot_height;
  // Each edge is computed from the start and not by adding a rounded width, so rounding does not
  // pile up: 100 units for 3 weeks give edges at 0, 33, 66 and 100.
  auto slot_left = [&](int64_t week) { return plot_left + week * plot_width / std::max<int64_t>(1, weeks); };
  auto centre = [&](int64_t week) { return (slot_left(week) + slot_left(week + 1)) / 2; };
  auto height_of = [&](int64_t value) { return scaled(value, end, plot_height); };

  std::string out;
  appendf(out,
          "<svg viewBox=\"0 0 %lld %lld\" role=\"img\" aria-labelledby=\"%s-t\" "
          "aria-describedby=\"%s-d\">\n",
          wide(width), wide(bottom + 48), chart.id.c_str(), id.c_str());
  out += "<title>" + chart.title + "</title>\n";
  appendf(out, "<desc id=\"%s-d\">", id.c_str());
  out += description(chart);
  out += "</desc>\n";

  for (int64_t tick = 0; tick <= end; tick += step) {
    const int64_t y = bottom - tick * plot_height / end;
    axis_line(out, plot_left - 4, y, plot_left, y);
    text_at(out, "l", plot_left - 6, y + 4, number_text(tick));
  }
  // After the rotation x runs upwards, so the negative middle of the plot, -102, puts the text at
  // height 102, and y = 14 is its distance from the left edge.
  appendf(out, "<text class=\"m\" transform=\"rotate(-90)\" x=\"%lld\" y=\"14\">%s</text>\n",
          wide(-(top + plot_height / 2)), chart.value_axis.c_str());

  if (!chart.lines) {
    for (int64_t week = 0; week < weeks; ++week) {
      const std::size_t w = static_cast<std::size_t>(week);
      if (!with_log(chart, w)) continue;
      const int64_t slot = slot_left(week + 1) - slot_left(week);
      // A slot of 28 units gets gaps of 4 and a column of 20; below 6 units the columns touch, as
      // no room is left for gaps.
      const int64_t gap = slot >= 6 ? slot / 6 : 0;
      const int64_t x = slot_left(week) + gap, column = std::max<int64_t>(1, slot - 2 * gap);
      int64_t sum = 0;
      for (std::size_t s = 0; s < chart.series.size(); ++s) {
        const int64_t value = value_at(chart.series[s], w);
        if (value <= 0) continue;
        // Each part runs between two scaled running sums, so the column ends at the scaled total
        // whatever the rounding. With an end of 1000, two values of 3 both reach height 1; the
        // second part has no height and is skipped.
        const int64_t low = height_of(sum);
        sum += value;
        const int64_t high = height_of(sum);
        if (high <= low) continue;
        appendf(out,
                "<rect class=\"%c%d\" x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\">",
                several(chart) ? 'f' : 's', chart.series[s].colour, wide(x), wide(bottom - high),
                wide(column), wide(high - low));
        out += mark_title(chart, s, w) + "</rect>\n";
      }
    }
  } else {
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      const weekly_series& series = chart.series[s];
      // One line for each run of weeks with a log; a week alone is a dot.
      for (int64_t week = 0; week < weeks;) {
        // The line must break at a week without a log. With logs in weeks 0, 1 and 3, weeks 0 and
        // 1 are joined and week 3 is a dot.
        if (!with_log(chart, static_cast<std::size_t>(week))) {
          ++week;
          continue;
        }
        int64_t last = week;
        while (last + 1 < weeks && with_log(chart, static_cast<std::size_t>(last + 1))) ++last;
        if (last > week) {
          out += "<polyline" + line_attributes(series.colour, dash_of(s)) + " points=\"";
          for (int64_t at = week; at <= last; ++at) {
            if (at > week) out += ' ';
            appendf(out, "%lld,%lld", wide(centre(at)),
                    wide(bottom - height_of(value_at(series, static_cast<std::size_t>(at)))));
          }
          out += "\"/>\n";
        }
        // Every week of the run gets a dot, also on a line, because the dots carry the titles with
        // the values.
        for (int64_t at = week; at <= last; ++at) {
          const std::size_t w = static_cast<std::size_t>(at);
          appendf(out, "<circle style=\"fill:var(--s%d)\" cx=\"%lld\" cy=\"%lld\" r=\"2\">",
                  series.colour, wide(centre(at)), wide(bottom - height_of(value_at(series, w))));
          out += mark_title(chart, s, w) + "</circle>\n";
        }
        // Continues after the run; without this the loop would not end.
        week = last + 1;
      }
    }
  }

  axis_line(out, plot_left, top, plot_left, bottom);
  axis_line(out, plot_left, bottom, plot_left + plot_width, bottom);
  // The Sundays below, every `every` weeks back from the newest, far enough
  // apart for their labels, and low enough to keep clear of the value
  // axis's 0.
  int64_t every = 1;
  for (int64_t candidate : {1, 2, 4, 8, 13, 26, 52, 104}) {
    // Set before the test, so that 104 remains when no candidate leaves enough room. With 10 units
    // a week and 50 needed, 1, 2 and 4 fall short and 8 is taken.
    every = candidate;
    if (weeks == 0 || candidate * plot_width / weeks >= label_width + 8) break;
  }
  // Counting back from the end keeps the newest week labelled whatever the distance.
  for (int64_t week = weeks - 1; week >= 0; week -= every) {
    axis_line(out, centre(week), bottom, centre(week), bottom + 4);
    text_at(out, "m", centre(week), bottom + 20,
            short_date_text(chart.sundays[static_cast<std::size_t>(week)]));
  }
  // The title below the middle of the plot, or of the drawing when the plot
  // of a few weeks is narrower than the title.
  const char category[] = "Settimana, dalla domenica";
  const int64_t half = (text_width(category, 12) + 1) / 2;
  // Clamping needs a width of at least twice `half` plus 4; otherwise the lower limit would lie
  // above the upper one.
  text_at(out, "m", std::clamp<int64_t>(plot_left + plot_width / 2, half + 2, width - half - 2),
          bottom + 40, category);
  out += "</svg>\n";
  return out;
}

}  // namespace

// Title, series names and note are added as they stand, so they must be HTML already. The suffix
// "-n" keeps the description ids of the two drawings apart.
std::string weekly_chart_figure(const weekly_chart& chart) {
  std::string out;
  const char* id = chart.id.c_str();
  appendf(out, "<figure id=\"%s\" class=\"full\">\n<figcaption id=\"%s-t\">", id, id);
  out += chart.title;
  out += "</figcaption>\n<div class=\"chart wide\">\n";
  out += weekly_svg(chart, chart.id, 960);
  out += "</div>\n<div class=\"chart narrow\">\n";
  out += weekly_svg(chart, chart.id + "-n", 360);
  out += "</div>\n";
  if (!chart.note_html.empty()) out += "<p class=\"note\">" + chart.note_html + "</p>\n";
  if (several(chart)) {
    out += "<ul class=\"legend\">\n";
    for (std::size_t s = 0; s < chart.series.size(); ++s) {
      const weekly_series& series = chart.series[s];
      // The sample repeats the mark of the chart: a line with the dash of its series, or a filled
      // square in its colour.
      if (chart.lines) {
        out += "<li><svg viewBox=\"0 0 10 10\" aria-hidden=\"true\"><line x1=\"0\" y1=\"5\" "
               "x2=\"10\" y2=\"5\"" +
               line_attributes(series.colour, legend_dashes[s % 4]) + "/></svg> ";
      } else {
        appendf(out,
                "<li><svg viewBox=\"0 0 10 10\" aria-hidden=\"true\"><rect class=\"f%d\" "
                "width=\"10\" height=\"10\"/></svg> ",
                series.colour);
      }
      out += series.name + "</li>\n";
    }
    out += "</ul>\n";
  }
  out += "</figure>\n";
  return out;
}

}  // namespace morvek
