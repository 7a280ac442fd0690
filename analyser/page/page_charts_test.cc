#include "page/page_charts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace morvek {
namespace {

TEST(PageCharts, AxisEndsOnARoundStep) {
  struct {
    int64_t most, end, step;
  } cases[] = {{0, 1, 1},      {1, 1, 1},         {5, 5, 1},
               {6, 6, 2},      {16, 20, 5},       {99, 100, 20},
               {101, 150, 50}, {1000, 1000, 200}, {123456, 150000, 50000}};
  for (const auto& c : cases) {
    int64_t step = 0;
    EXPECT_EQ(axis_end(c.most, step), c.end) << c.most;
    EXPECT_EQ(step, c.step) << c.most;
  }
}

// The attribute values of every element `name` whose class is `css_class`.
std::vector<std::vector<long>> elements(const std::string& svg, const std::string& name,
                                        const std::string& attributes) {
  std::vector<std::vector<long>> out;
  const std::regex pattern("<" + name + " " + attributes);
  for (std::sregex_iterator it(svg.begin(), svg.end(), pattern), end; it != end; ++it) {
    std::vector<long> values;
    for (std::size_t group = 1; group < it->size(); ++group)
      values.push_back(std::stol((*it)[group]));
    out.push_back(values);
  }
  return out;
}

TEST(PageCharts, BarsInProportionWithTheirValuesAndLabels) {
  bar_chart chart{"g-x",
                  "Titolo",
                  "Stazione",
                  "Connessioni",
                  {"Connessioni"},
                  {1},
                  {{"QA1ABC", {40}}, {"<b>&", {30}}, {"QB3Q", {1}}}};
  const std::string svg = horizontal_bar_chart(chart);
  // Axis end 40: 210 pixels for 40, the smallest bar at least a pixel.
  const auto bars =
      elements(svg, "rect", "class=\"s1\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\"");
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0][2], 210);
  EXPECT_EQ(bars[1][2], 157);
  EXPECT_EQ(bars[2][2], 5);
  for (const auto& bar : bars) EXPECT_EQ(bar[0], 102);
  EXPECT_LT(bars[0][1], bars[1][1]);  // in the given order, top down
  // The value after each bar, the ticks of the axis, its title.
  for (const char* value : {">40</text>", ">30</text>", ">1</text>", ">0</text>", ">20</text>",
                            ">Connessioni</text>", ">Stazione</text>"})
    EXPECT_NE(svg.find(value), std::string::npos) << value;
  EXPECT_NE(svg.find("<desc id=\"g-x-d\">QA1ABC: 40; &lt;b&gt;&amp;: 30; QB3Q: 1</desc>"),
            std::string::npos);
  EXPECT_NE(svg.find("aria-labelledby=\"g-x-t\" aria-describedby=\"g-x-d\""), std::string::npos);
  EXPECT_NE(svg.find("<figcaption id=\"g-x-t\">Titolo</figcaption>"), std::string::npos);
  EXPECT_EQ(svg.find("<b>"), std::string::npos);
  EXPECT_EQ(svg.find("legend"), std::string::npos);  // one series: no legend
}

TEST(PageCharts, TwoSeriesSideBySideWithALegend) {
  bar_chart chart{"g-f",
                  "F",
                  "Partner",
                  "Messaggi",
                  {"Ricevuti da", "Inviati a"},
                  {1, 2},
                  {{"QA9BBS", {4, 0}}, {"QB1BBS", {2, 8}}}};
  const std::string svg = horizontal_bar_chart(chart);
  const auto received =
      elements(svg, "rect", "class=\"s1\" x=\"\\d+\" y=\"(\\d+)\" width=\"(\\d+)\"");
  const auto sent = elements(svg, "rect", "class=\"s2\" x=\"\\d+\" y=\"(\\d+)\" width=\"(\\d+)\"");
  ASSERT_EQ(received.size(), 2u);
  ASSERT_EQ(sent.size(), 1u);  // a 0 draws no bar, only its value
  // Every bar on one axis, up to the greatest single value: 8.
  EXPECT_EQ(received[0][1], 105);
  EXPECT_EQ(received[1][1], 52);
  EXPECT_EQ(sent[0][1], 210);
  EXPECT_EQ(sent[0][0], received[1][0] + 14);  // under the other bar of its row
  EXPECT_NE(svg.find("QA9BBS: 4 (Ricevuti da 4); QB1BBS: 10 (Ricevuti da 2, Inviati a 8)"),
            std::string::npos);
  EXPECT_NE(
      svg.find("<li><span class=\"key s2\" aria-hidden=\"true\">&#9632;</span> Inviati a</li>"),
      std::string::npos);
}

TEST(PageCharts, StackedColumnsAddUpToTheirTotals) {
  bar_chart chart{"g-o", "Ore", "Ora del giorno", "Connessioni", {"VHF", "UHF"}, {1, 2}, {}};
  for (int hour = 0; hour < 24; ++hour)
    chart.bars.push_back({std::to_string(hour), {hour == 10 ? 7 : hour % 3, hour == 10 ? 9 : 0}});
  const std::string svg = stacked_column_chart(chart);
  // Column 10: 7 and 9 of an axis of 20 (200 pixels): 70 and 90 pixels, one
  // upon the other, the total above them.
  const auto low =
      elements(svg, "rect", "class=\"s1\" x=\"300\" y=\"(\\d+)\" width=\"16\" height=\"(\\d+)\"");
  const auto high =
      elements(svg, "rect", "class=\"s2\" x=\"300\" y=\"(\\d+)\" width=\"16\" height=\"(\\d+)\"");
  ASSERT_EQ(low.size(), 1u);
  ASSERT_EQ(high.size(), 1u);
  EXPECT_EQ(low[0][0], 224 - 70);
  EXPECT_EQ(low[0][1], 70);
  EXPECT_EQ(high[0][0], 224 - 160);
  EXPECT_EQ(high[0][1], 90);
  EXPECT_NE(svg.find("<text class=\"m v\" x=\"308\" y=\"60\">16</text>"), std::string::npos);
  // Hours without connections have no column and no total; every hour its label.
  EXPECT_EQ(elements(svg, "rect", "class=\"s\\d\" x=\"(60|132)\"").size(), 0u);
  for (int hour = 0; hour < 24; ++hour)
    EXPECT_NE(svg.find(">" + std::to_string(hour) + "</text>"), std::string::npos) << hour;
  EXPECT_NE(svg.find("<desc id=\"g-o-d\">1: 1 (VHF 1); 2: 2 (VHF 2); 4: 1 (VHF 1);"),
            std::string::npos);
  EXPECT_NE(svg.find("10: 16 (VHF 7, UHF 9)"), std::string::npos);
}

TEST(PageCharts, AChartWithoutValuesSaysSo) {
  bar_chart chart{"g-z", "Z", "A", "B", {"B"}, {1}, {{"X", {0}}}};
  EXPECT_NE(horizontal_bar_chart(chart).find("<desc id=\"g-z-d\">nessun valore</desc>"),
            std::string::npos);
}

}  // namespace
}  // namespace morvek
