#include "page/page_charts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace morvek {
namespace {

TEST(PageCharts, AxisEndsOnARoundStep) {
  struct {
    int64_t most;
    int steps;
    int64_t end, step;
  } cases[] = {{0, 5, 1, 1},         {1, 5, 1, 1},          {5, 5, 5, 1},
               {6, 5, 6, 2},         {16, 5, 20, 5},        {99, 5, 100, 20},
               {101, 5, 150, 50},    {1000, 5, 1000, 200},  {123456, 5, 150000, 50000},
               {123456, 2, 200000, 100000}, {123456, 1, 200000, 200000}, {7, 0, 10, 10}};
  for (const auto& c : cases) {
    int64_t step = 0;
    EXPECT_EQ(axis_end(c.most, step, c.steps), c.end) << c.most << " " << c.steps;
    EXPECT_EQ(step, c.step) << c.most << " " << c.steps;
  }
}

// The attribute values of every element that `pattern` finds (its groups).
std::vector<std::vector<long>> elements(const std::string& svg, const std::string& pattern) {
  std::vector<std::vector<long>> out;
  const std::regex regex(pattern);
  for (std::sregex_iterator it(svg.begin(), svg.end(), regex), end; it != end; ++it) {
    std::vector<long> values;
    for (std::size_t group = 1; group < it->size(); ++group)
      values.push_back(std::stol((*it)[group]));
    out.push_back(values);
  }
  return out;
}

bar_chart chart_of(std::vector<chart_bar> bars, std::vector<std::string> series = {"Connessioni"}) {
  bar_chart chart{"g-x", "Titolo", "Stazione", "Connessioni", series, {1, 2}, bars, false, {}};
  return chart;
}

TEST(PageCharts, HundredthsWithTheirDecimals) {
  bar_chart chart = chart_of({{"QA9BBS", {925}}, {"QB8BBS", {50}}});
  chart.hundredths = true;
  const std::string svg = horizontal_bar_chart(chart);
  // The values with two decimals, in the labels, the titles and the
  // description; the ticks with as many as they need.
  for (const char* text : {">9,25</text>", ">0,50</text>", "<title>QA9BBS: 9,25</title>",
                           "QA9BBS: 9,25; QB8BBS: 0,50</desc>", ">0</text>", ">10</text>"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  EXPECT_EQ(svg.find(">925<"), std::string::npos);
  chart.bars = {{"QA9BBS", {130}}};
  EXPECT_NE(horizontal_bar_chart(chart).find(">0,5</text>"), std::string::npos);
}

TEST(PageCharts, BarsInProportionWithTheirValuesAndLabels) {
  const std::string svg =
      horizontal_bar_chart(chart_of({{"QA1ABC", {40000}}, {"<b>&", {30000}}, {"QB3Q", {1}}}));
  const auto bars = elements(svg, "<rect class=\"s1\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\"");
  ASSERT_EQ(bars.size(), 3u);
  // Axis end 40.000: the first bar the whole plot, the second three
  // quarters of it, the smallest at least a pixel; all from one line.
  EXPECT_NEAR(bars[1][2], bars[0][2] * 3 / 4, 1);
  EXPECT_EQ(bars[2][2], 1);
  for (const auto& bar : bars) EXPECT_EQ(bar[0], bars[0][0]);
  EXPECT_LT(bars[0][1], bars[1][1]);  // in the given order, top down
  // The value after each bar and in its title, with Italian separators;
  // the ticks of the axis, its titles.
  for (const char* text : {">40.000</text>", ">30.000</text>", ">1</text>", ">0</text>",
                           "<title>QA1ABC: 40.000</title>", "<title>&lt;b&gt;&amp;: 30.000</title>",
                           ">Connessioni</text>", ">Stazione</text>"})
    EXPECT_NE(svg.find(text), std::string::npos) << text;
  EXPECT_NE(svg.find("<desc id=\"g-x-d\">QA1ABC: 40.000; &lt;b&gt;&amp;: 30.000; QB3Q: 1</desc>"),
            std::string::npos);
  EXPECT_NE(svg.find("aria-labelledby=\"g-x-t\" aria-describedby=\"g-x-d\""), std::string::npos);
  EXPECT_NE(svg.find("<figcaption id=\"g-x-t\">Titolo</figcaption>"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_EQ(svg.find("legend"), std::string::npos);  // one series: no legend, no pattern
  EXPECT_EQ(svg.find("class=\"f"), std::string::npos);
}

TEST(PageCharts, TwoSeriesSideBySideEachWithItsPattern) {
  const std::string svg = horizontal_bar_chart(
      chart_of({{"QA9BBS", {4, 0}}, {"QB1BBS", {2, 8}}}, {"Ricevuti da", "Inviati a"}));
  const auto received = elements(svg, "<rect class=\"f1\" x=\"\\d+\" y=\"(\\d+)\" width=\"(\\d+)\"");
  const auto sent = elements(svg, "<rect class=\"f2\" x=\"\\d+\" y=\"(\\d+)\" width=\"(\\d+)\"");
  ASSERT_EQ(received.size(), 2u);
  ASSERT_EQ(sent.size(), 1u);  // a 0 draws no bar, only its value
  // Every bar on one axis, up to the greatest single value: 8.
  EXPECT_NEAR(received[0][1], sent[0][1] / 2, 1);
  EXPECT_NEAR(received[1][1], sent[0][1] / 4, 1);
  EXPECT_EQ(sent[0][0], received[1][0] + 14);  // under the other bar of its row
  EXPECT_NE(svg.find("<title>QB1BBS, Inviati a: 8</title>"), std::string::npos);
  EXPECT_NE(svg.find("QA9BBS: 4 (Ricevuti da 4); QB1BBS: 10 (Ricevuti da 2, Inviati a 8)"),
            std::string::npos);
  EXPECT_NE(svg.find("<li><svg viewBox=\"0 0 10 10\" aria-hidden=\"true\"><rect class=\"f2\" "
                     "width=\"10\" height=\"10\"/></svg> Inviati a</li>"),
            std::string::npos);
  // The patterns they refer to, a colour and marks of its own each.
  const std::string patterns = chart_patterns();
  for (int k = 0; k < 10; ++k)
    EXPECT_NE(patterns.find("<pattern id=\"p" + std::to_string(k) + "\" width=\"8\" height=\"8\" "
                            "patternUnits=\"userSpaceOnUse\"><rect class=\"s" +
                            std::to_string(k) + "\""),
              std::string::npos)
        << k;
}

bar_chart hours(int64_t scale) {
  bar_chart chart{"g-o", "Ore", "Ora", "Connessioni", {"VHF", "UHF"}, {1, 2}, {}, false, {}};
  for (int hour = 0; hour < 24; ++hour)
    chart.bars.push_back({std::to_string(hour),
                          {(hour == 10 ? 7 : hour % 3) * scale, (hour == 10 ? 9 : 0) * scale}});
  return chart;
}

TEST(PageCharts, StackedColumnsAddUpToTheirTotals) {
  const std::string svg = stacked_column_chart(hours(1));
  // Column 10: 7 and 9 of an axis of 20 (200 pixels): 70 and 90 pixels, one
  // upon the other, the total above them.
  const auto low = elements(svg, "<rect class=\"f1\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"18\" "
                                 "height=\"70\"");
  ASSERT_EQ(low.size(), 1u);
  const auto high = elements(svg, "<rect class=\"f2\" x=\"" + std::to_string(low[0][0]) +
                                      "\" y=\"(\\d+)\" width=\"18\" height=\"90\"");
  ASSERT_EQ(high.size(), 1u);
  EXPECT_EQ(high[0][0] + 90, low[0][1]);
  EXPECT_NE(svg.find("<text class=\"m v\" x=\"" + std::to_string(low[0][0] + 9) + "\" y=\"" +
                     std::to_string(high[0][0] - 4) + "\">16</text>"),
            std::string::npos);
  // Every hour its label; only the hours with connections a total.
  for (int hour = 0; hour < 24; ++hour)
    EXPECT_NE(svg.find(">" + std::to_string(hour) + "</text>"), std::string::npos) << hour;
  EXPECT_NE(svg.find("<desc id=\"g-o-d\">1: 1 (VHF 1); 2: 2 (VHF 2); 4: 1 (VHF 1);"),
            std::string::npos);
  EXPECT_NE(svg.find("10: 16 (VHF 7, UHF 9)"), std::string::npos);
}

TEST(PageCharts, ColumnsOnWideScreensRowsOnNarrowOnes) {
  const std::string figure = column_or_row_chart(hours(1));
  EXPECT_NE(figure.find("<figure id=\"g-o\" class=\"full\">"), std::string::npos);
  // The same numbers twice, both drawings described by the first one's
  // description, written once.
  EXPECT_NE(figure.find("<div class=\"chart wide\">\n<svg"), std::string::npos);
  EXPECT_NE(figure.find("<div class=\"chart narrow\">\n<svg"), std::string::npos);
  const std::string described = "aria-describedby=\"g-o-d\"";
  ASSERT_NE(figure.find(described), std::string::npos);
  EXPECT_NE(figure.find(described, figure.find("<div class=\"chart narrow\">")),
            std::string::npos);
  EXPECT_EQ(figure.find("<desc id="), figure.rfind("<desc id="));
  // In rows: the two ports of hour 10 one after the other on one line.
  const auto rows = elements(figure, "<rect class=\"f[12]\" x=\"(\\d+)\" y=\"(\\d+)\" "
                                     "width=\"(\\d+)\" height=\"12\"");
  std::vector<std::vector<long>> ten;
  for (const auto& row : rows)
    if (row[2] > 40) ten.push_back(row);
  ASSERT_EQ(ten.size(), 2u);
  EXPECT_EQ(ten[0][1], ten[1][1]);
  EXPECT_EQ(ten[0][0] + ten[0][2], ten[1][0]);
}

// The text of a chart: where each starts, its class and its content.
struct drawn_text {
  std::string css_class;
  long x, y;
  std::string text;
  bool upright;
};

std::vector<drawn_text> texts(const std::string& svg) {
  std::vector<drawn_text> out;
  const std::regex text("<text class=\"([^\"]*)\"( transform=\"rotate\\(-90[^\"]*\")? x=\"(-?\\d+)\" "
                        "y=\"(-?\\d+)\">([^<]*)</text>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), text), end; it != end; ++it)
    out.push_back({(*it)[1], std::stol((*it)[3]), std::stol((*it)[4]), (*it)[5],
                   (*it)[2].length() > 0});
  return out;
}

long view_width(const std::string& svg) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(svg, match, std::regex("viewBox=\"0 0 (\\d+) (\\d+)\"")));
  return match.empty() ? 0 : std::stol(match[1]);
}

TEST(PageCharts, EveryLabelHasRoomAtAnyValue) {
  for (int64_t most : {int64_t{1}, int64_t{999}, int64_t{12345}, int64_t{1234567},
                       int64_t{2147483647}, int64_t{9000000000000000}}) {
    // Rows: each value after its bar, inside the drawing; the ticks apart.
    const std::string rows = horizontal_bar_chart(
        chart_of({{"QA1ABC", {most}}, {"LONGFILENAME", {most / 2}}, {"Q", {most / 3 + 1}}}));
    const long width = view_width(rows);
    long previous_tick_end = -1000000;
    for (const drawn_text& t : texts(rows)) {
      const long w = static_cast<long>(text_width(t.text, t.css_class == "v" ? 11 : 12));
      if (t.css_class == "v") {
        EXPECT_LE(t.x + w, width) << most << " " << t.text;
      }
      if (t.css_class == "l") {
        EXPECT_GE(t.x - w, 0) << most << " " << t.text;
      }
      if (t.css_class == "m" && t.text != "Connessioni") {
        EXPECT_GE(t.x - w / 2, previous_tick_end + 4) << most << " tick " << t.text;
        EXPECT_LE(t.x + w / 2, width) << most << " tick " << t.text;
        previous_tick_end = t.x + w / 2;
      }
    }
    // Columns: the totals above the columns never reach into each other,
    // upright when a column is too narrow for them.
    const std::string columns = stacked_column_chart(hours(most / 16 + 1));
    const std::vector<drawn_text> drawn = texts(columns);
    long previous_end = -1000000;
    for (const drawn_text& t : drawn) {
      if (t.css_class.find('v') == std::string::npos) continue;
      const long w = static_cast<long>(text_width(t.text, 11));
      const long left = t.upright ? t.x - 8 : t.x - w / 2, right = t.upright ? t.x + 4 : t.x + w / 2;
      EXPECT_GE(left, previous_end + 2) << most << " total " << t.text;
      if (t.upright) {
        EXPECT_GE(t.y - w, 0) << most << " total " << t.text;
      }
      previous_end = right;
    }
  }
}

TEST(PageCharts, AChartWithoutValuesSaysSo) {
  EXPECT_NE(horizontal_bar_chart(chart_of({{"X", {0}}})).find("<desc id=\"g-x-d\">nessun valore</desc>"),
            std::string::npos);
}

}  // namespace
}  // namespace morvek
