#include "page/heat_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "page/page_charts.h"
#include "page/page_numbers.h"

namespace morvek {
namespace {

TEST(HeatMap, EveryCountInTheRangeOfItsClass) {
  struct {
    int64_t count, most;
    int k;
  } cases[] = {{0, 10, 0},  {1, 10, 1},  {2, 10, 1},  {3, 10, 2},  {10, 10, 5}, {9, 10, 5},
               {8, 10, 4},  {1, 1, 5},   {1, 2, 3},   {2, 2, 5},   {1, 3, 2},   {2, 3, 4},
               {3, 3, 5},   {81, 406, 1}, {82, 406, 2}, {406, 406, 5}, {5, 0, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(heat_class(c.count, c.most), c.k) << c.count << " of " << c.most;
  // For any greatest count, the legend's ranges hold every count once, each
  // in the class heat_class gives it, the greatest in the last.
  for (int64_t most : {1, 2, 3, 4, 5, 6, 7, 11, 16, 60, 406, 12345}) {
    const auto ranges = heat_ranges(most);
    for (int64_t count = 1; count <= most; ++count) {
      int found = 0;
      for (int k = 1; k <= heat_classes; ++k)
        if (ranges[static_cast<std::size_t>(k)].from <= count &&
            count <= ranges[static_cast<std::size_t>(k)].to) {
          ++found;
          EXPECT_EQ(k, heat_class(count, most)) << count << " of " << most;
        }
      EXPECT_EQ(found, 1) << count << " of " << most;
    }
    EXPECT_EQ(ranges[heat_classes].to, most);
  }
}

heat_map two_days(std::vector<std::vector<int64_t>> counts) {
  heat_map map;
  map.id = "g-h";
  map.title = "Connessioni";
  map.row_axis = "Giorno";
  map.column_axis = "Ora";
  map.column_word = "ore";
  map.rows = {{"mar", "22/12"}, {"mer", "23/12"}};
  map.columns = {"0", "1", "2"};
  map.counts = std::move(counts);
  return map;
}

std::string part(const std::string& figure, const char* from, const char* to) {
  const std::string::size_type at = figure.find(from);
  if (at == std::string::npos) return {};
  return figure.substr(at, figure.find(to, at) - at);
}

// The numbers of the cells of one drawing, in the order of their places:
// by line (y), then across (x); each with the class of its group.
std::vector<std::tuple<long, long, int, std::string>> cell_numbers(const std::string& svg) {
  std::vector<std::tuple<long, long, int, std::string>> cells;
  const std::regex group("<g class=\"v t(\\d)\">\n([\\s\\S]*?)</g>");
  const std::regex line("<text y=\"(\\d+)\">(.*)</text>");
  const std::regex piece("<tspan x=\"(\\d+)\">([^<]*)</tspan>");
  for (std::sregex_iterator g(svg.begin(), svg.end(), group), end; g != end; ++g) {
    const std::string lines = (*g)[2];
    for (std::sregex_iterator l(lines.begin(), lines.end(), line); l != end; ++l) {
      const std::string pieces = (*l)[2];
      for (std::sregex_iterator p(pieces.begin(), pieces.end(), piece); p != end; ++p)
        cells.emplace_back(std::stol((*l)[1]), std::stol((*p)[1]), std::stoi((*g)[1]),
                           (*p)[2].str());
    }
  }
  std::sort(cells.begin(), cells.end());
  return cells;
}

std::string numbers_of(const std::vector<std::tuple<long, long, int, std::string>>& cells) {
  std::string out;
  for (const auto& cell : cells)
    out += (out.empty() ? "" : " ") + std::get<3>(cell) + "/h" + std::to_string(std::get<2>(cell));
  return out;
}

TEST(HeatMap, CellsHoldTheirNumbersInBothShapes) {
  const std::string figure = heat_map_figure(two_days({{0, 5, 1200}, {3, 0, 0}}));
  const std::string wide = part(figure, "<div class=\"chart wide\">", "</svg>");
  const std::string narrow = part(figure, "<div class=\"chart narrow\">", "</svg>");
  ASSERT_FALSE(wide.empty());
  ASSERT_FALSE(narrow.empty());
  // Row by row as given; the turned map column by column. Empty cells have
  // no number, their shape in h0.
  EXPECT_EQ(numbers_of(cell_numbers(wide)), "5/h1 1.200/h5 3/h1");
  EXPECT_EQ(numbers_of(cell_numbers(narrow)), "3/h1 5/h1 1.200/h5");
  for (const std::string* svg : {&wide, &narrow}) {
    EXPECT_NE(svg->find("<path class=\"h0\" d=\"M"), std::string::npos);
    // The totals of the rows and of the columns; of all in the wide one.
    for (const char* total : {">1.205<", ">3<", ">5<", ">1.200<"})
      EXPECT_NE(svg->find(total), std::string::npos) << total;
  }
  EXPECT_NE(wide.find(">1.208<"), std::string::npos);
  EXPECT_EQ(narrow.find(">1.208<"), std::string::npos);
  EXPECT_NE(wide.find(">mar 22/12</text>"), std::string::npos);
  EXPECT_NE(narrow.find("<tspan x=\"") , std::string::npos);
  EXPECT_NE(narrow.find(">22/12</tspan>"), std::string::npos);
  // One description, of the greatest cell, for both drawings.
  EXPECT_NE(figure.find("<desc id=\"g-h-d\">In tutto 1.208; il valore più alto è 1.200 (mar "
                        "22/12, ore 2);"),
            std::string::npos);
  EXPECT_EQ(figure.find("<desc"), figure.rfind("<desc"));
  EXPECT_NE(narrow.find("aria-describedby=\"g-h-d\""), std::string::npos);
  // The legend: none, then the classes that a count can fall in.
  const std::string legend = part(figure, "<ul class=\"legend\">", "</ul>");
  for (const char* item : {"class=\"h0\"", "</svg> 0</li>", "</svg> 1\xe2\x80\x93" "240</li>",
                           "</svg> 961\xe2\x80\x93" "1.200</li>"})
    EXPECT_NE(legend.find(item), std::string::npos) << item;
}

// The width of the cells of a drawing, from the first cell's shape.
long cell_width(const std::string& svg) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex("d=\"M\\d+ \\d+h(\\d+)v"))) return -1;
  return std::stol(m[1]);
}

long svg_width(const std::string& svg) {
  std::smatch m;
  if (!std::regex_search(svg, m, std::regex("viewBox=\"0 0 (\\d+) \\d+\""))) return -1;
  return std::stol(m[1]);
}

TEST(HeatMap, CellsAsWideAsTheirNumbersAndAWeekFitsAPhone) {
  struct {
    int64_t count;  // in every cell
  } cases[] = {{1}, {99}, {406}, {1234}, {12345}};
  for (const auto& c : cases) {
    heat_map map = two_days({});
    map.rows.clear();
    map.columns.clear();
    const char* const days[] = {"dom", "lun", "mar", "mer", "gio", "ven", "sab"};
    for (int d = 0; d < 7; ++d) map.rows.push_back({days[d], std::to_string(20 + d) + "/12"});
    for (int h = 0; h < 24; ++h) map.columns.push_back(std::to_string(h));
    map.counts.assign(7, std::vector<int64_t>(24, c.count));
    const std::string figure = heat_map_figure(map);
    const std::string wide = part(figure, "<div class=\"chart wide\">", "</svg>");
    const std::string narrow = part(figure, "<div class=\"chart narrow\">", "</svg>");
    // A cell holds its number and the total of its column under it (7
    // times as much), with room on both sides: no two numbers touch.
    const int64_t widest = text_width(number_text(7 * c.count), 11);
    EXPECT_GE(cell_width(wide), widest + 2) << c.count;
    EXPECT_GE(cell_width(narrow), text_width(number_text(c.count), 11) + 2) << c.count;
    // Turned, a week of counts of up to three digits (and totals of four)
    // is drawn at its own size on a phone of 360 px; more is drawn smaller,
    // as the page's style sheet gives it the phone's width.
    if (c.count < 1000) {
      EXPECT_LE(svg_width(narrow), 328) << c.count;  // 360 less the page's margins
    }
    EXPECT_NE(narrow.find("style=\"max-width:" + std::to_string(svg_width(narrow)) + "px\""),
              std::string::npos);
  }
}

TEST(HeatMap, AnEmptyGridSaysSo) {
  const std::string figure = heat_map_figure(two_days({{0, 0, 0}, {0, 0, 0}}));
  EXPECT_NE(figure.find("<desc id=\"g-h-d\">Nessun valore.</desc>"), std::string::npos);
  EXPECT_EQ(figure.find("class=\"v t"), std::string::npos);
  EXPECT_EQ(figure.find("class=\"h1\""), std::string::npos);
}

}  // namespace
}  // namespace morvek
