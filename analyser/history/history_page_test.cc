#include "history/history_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "history/history_charts.h"
#include "page/page_charts.h"
#include "scan/bbs_weeks.h"

namespace morvek {
namespace {

// How often `text` is in `page`.
std::size_t count_of(const std::string& page, const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
    ++count;
  return count;
}

// The groups of every match of `pattern`, as numbers.
std::vector<std::vector<long>> numbers_of(const std::string& text, const std::string& pattern) {
  std::vector<std::vector<long>> out;
  const std::regex regex(pattern);
  for (std::sregex_iterator it(text.begin(), text.end(), regex), end; it != end; ++it) {
    std::vector<long> values;
    for (std::size_t group = 1; group < it->size(); ++group)
      values.push_back(std::stol((*it)[group]));
    out.push_back(values);
  }
  return out;
}

// The part of `figure` that draws it `units` wide.
std::string svg_of(const std::string& figure, int units) {
  const std::string head = "<svg viewBox=\"0 0 " + std::to_string(units) + " ";
  const std::size_t begin = figure.find(head);
  if (begin == std::string::npos) return {};
  return figure.substr(begin, figure.find("</svg>", begin) - begin);
}

weekly_chart weeks_chart(int weeks, bool lines) {
  weekly_chart chart;
  chart.id = "g-w";
  chart.title = "Titolo";
  chart.value_axis = "Connessioni";
  chart.lines = lines;
  calendar_date sunday = 20260104;
  for (int week = 0; week < weeks; ++week) {
    chart.sundays.push_back(sunday);
    chart.with_log.push_back(true);
    sunday = add_days(sunday, 7);
  }
  return chart;
}

TEST(HistoryCharts, ColumnsStackTheirSeriesAndSkipTheWeeksWithoutLog) {
  weekly_chart chart = weeks_chart(4, false);
  chart.with_log[2] = false;
  chart.series = {{"VHF", 1, {10, 20, 0, 40}}, {"UHF &amp; co", 2, {10, 0, 0, 0}}};
  const std::string figure = weekly_chart_figure(chart);
  for (int units : {960, 360}) {
    SCOPED_TRACE(units);
    const std::string svg = svg_of(figure, units);
    ASSERT_FALSE(svg.empty());
    const auto rects = numbers_of(
        svg, "<rect class=\"f(\\d)\" x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\"");
    // Three weeks drawn, the first with both series; the axis ends at 40.
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0][0], 1);
    EXPECT_EQ(rects[1][0], 2);
    EXPECT_EQ(rects[0][4], 45);  // 10 of 40 on 180 units
    EXPECT_EQ(rects[1][4], 45);
    EXPECT_EQ(rects[1][2] + rects[1][4], rects[0][2]);  // stacked
    EXPECT_EQ(rects[2][4], 90);
    EXPECT_EQ(rects[3][4], 180);
    EXPECT_LT(rects[2][1], rects[3][1]);
    // The columns stay within the drawing.
    for (const auto& rect : rects) EXPECT_LE(rect[1] + rect[3], units);
  }
  // Every value in the title of its mark, and in the text alternative,
  // with the week without log.
  EXPECT_NE(figure.find("<title>dal 04/01/26, UHF &amp; co: 10</title>"), std::string::npos);
  EXPECT_NE(figure.find("dal 18/01/26: nessun log"), std::string::npos);
  EXPECT_NE(figure.find("dal 25/01/26: 40 (VHF 40, UHF &amp; co 0)"), std::string::npos);
  EXPECT_EQ(count_of(figure, "<li><svg"), 2u);  // the legend
  EXPECT_EQ(count_of(figure, "class=\"chart wide\""), 1u);
  EXPECT_EQ(count_of(figure, "class=\"chart narrow\""), 1u);
}

TEST(HistoryCharts, LinesBreakWhereAWeekHasNoLog) {
  weekly_chart chart = weeks_chart(6, true);
  chart.with_log[3] = false;
  chart.series = {{"Scritti", 1, {1, 2, 3, 0, 5, 6}}, {"Letti", 2, {6, 5, 4, 0, 2, 1}}};
  chart.with_log[5] = false;  // the week 4 alone, a dot
  const std::string svg = svg_of(weekly_chart_figure(chart), 960);
  EXPECT_EQ(count_of(svg, "<polyline"), 2u);  // weeks 0 to 2, each series
  EXPECT_EQ(count_of(svg, "<circle"), 8u);    // weeks 0, 1, 2 and 4, each series
  EXPECT_EQ(count_of(svg, "stroke-dasharray=\"6 3\""), 1u);  // the second series's line
  const auto points = numbers_of(svg, "points=\"(\\d+),(\\d+) (\\d+),(\\d+) (\\d+),(\\d+)\"");
  ASSERT_EQ(points.size(), 2u);
  EXPECT_GT(points[0][1], points[0][3]);  // higher up the more messages
  EXPECT_LT(points[1][1], points[1][3]);
}

TEST(HistoryCharts, TheWeeksNamedBelowHaveRoomForTheirLabels) {
  // 104 weeks: on a phone a label every 26 weeks, on a wide screen every 13
  // or closer;
  // the newest week always named. A label is as wide as the charts reckon
  // "00/00/00" at their font size.
  const int64_t label = text_width("00/00/00", 12);
  for (int weeks : {1, 5, 13, 53, 104}) {
    weekly_chart chart = weeks_chart(weeks, false);
    chart.series = {{"VHF", 1, std::vector<int64_t>(static_cast<std::size_t>(weeks), 3)}};
    const std::string figure = weekly_chart_figure(chart);
    for (int units : {960, 360}) {
      SCOPED_TRACE(std::to_string(weeks) + " weeks, " + std::to_string(units));
      const std::string svg = svg_of(figure, units);
      const auto labels =
          numbers_of(svg, "<text class=\"m\" x=\"(\\d+)\" y=\"\\d+\">(\\d\\d)/(\\d\\d)/\\d\\d<");
      ASSERT_FALSE(labels.empty());
      for (std::size_t i = 1; i < labels.size(); ++i)
        EXPECT_GE(labels[i - 1][0] - labels[i][0], label + 8);  // from the newest back
      // The widest label, half of it on each side of its place, inside.
      EXPECT_LE(labels.front()[0] + (label + 1) / 2, units);
      const calendar_date newest = chart.sundays.back();
      EXPECT_EQ(labels.front()[1], newest % 100);
      EXPECT_EQ(labels.front()[2], newest / 100 % 100);
      // Below the value axis's 0, clear of it; the axis's title inside.
      const auto zero = numbers_of(svg, "<text class=\"l\" x=\"\\d+\" y=\"(\\d+)\">0<");
      const auto week_row = numbers_of(svg, "<text class=\"m\" x=\"\\d+\" y=\"(\\d+)\">\\d\\d/");
      ASSERT_EQ(zero.size(), 1u);
      EXPECT_GE(week_row.front()[0] - zero.front()[0], 15);
      const auto title = numbers_of(svg, "<text class=\"m\" x=\"(\\d+)\" y=\"\\d+\">Settimana, dalla");
      ASSERT_EQ(title.size(), 1u);
      const long half = 76;  // of the title's width
      EXPECT_GE(title.front()[0], half);
      EXPECT_LE(title.front()[0] + half, units);
      if (weeks == 104) {
        if (units == 360)
          EXPECT_EQ(labels.size(), 4u);
        else
          EXPECT_GE(labels.size(), 8u);
      }
    }
  }
}

history_week week_from(calendar_date sunday, int64_t connections, int64_t stations,
                       int64_t new_stations) {
  history_week week;
  week.days = {sunday, add_days(sunday, 6)};
  week.row.week = iso_date(sunday);
  week.row.number = sunday_week_number(sunday);
  week.row.last_day = iso_date(week.days.last);
  week.row.connections[1] = connections;
  week.row.stations = stations;
  week.row.new_stations = new_stations;
  week.row.lines = connections > 0 ? 3 * connections : 0;
  if (week.row.lines > 0) week.row.files = {week_file_of(sunday).name()};
  return week;
}

settings history_settings() {
  settings config;
  config.bbs_callsign = "QA1BBS";
  config.log_dir = "/var/ax25/fbb/log/";
  config.port_names[1] = "<VHF>";
  return config;
}

TEST(HistoryPage, AnEmptyFolder) {
  const std::string page = history_page(history_settings(), week_history{}, "");
  EXPECT_NE(page.find("Nessun log settimanale nella cartella dei log /var/ax25/fbb/log/"),
            std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
  EXPECT_EQ(page.find("class=\"links\""), std::string::npos);
}

TEST(HistoryPage, TheWeeksTheirChartsAndTheYearBefore) {
  // Week 51 of 2026, done, and week 52 in progress; week 51 of 2025 has a
  // log, week 50 of 2026 none.
  week_history history;
  history.weeks.push_back(week_from(20261227, 2, 2, 1));
  history.weeks.back().row.in_progress = true;
  history.weeks.push_back(week_from(20261220, 16, 9, 3));
  history.weeks.push_back(week_from(20261213, 0, 0, 0));
  for (calendar_date sunday = 20261206; sunday >= 20251221; sunday = add_days(sunday, -7))
    history.weeks.push_back(week_from(sunday, 5, 4, sunday == 20251221 ? 4 : 0));
  history.stations = 12;
  history.unreadable.push_back({"fbblog26.50", "/var/ax25/fbb/log/fbblog26.50", "Permission denied", false});
  history.weeks[2].row.unreadable = {"fbblog26.50"};
  const std::string page = history_page(history_settings(), history, "../settimana.html");

  EXPECT_NE(page.find("<p class=\"links\"><a href=\"../settimana.html\">Il rapporto del periodo"),
            std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">Il log <code>fbblog26.50</code> non si è potuto leggere:"),
            std::string::npos);
  EXPECT_NE(page.find("2026\xc2\xa0sett.\xc2\xa0" "52, dal\xc2\xa0" "27/12 (in corso)"),
            std::string::npos);
  EXPECT_NE(page.find("fbblog26.50 (illeggibile)"), std::string::npos);
  // The rows newest first; a long table's rows after the 25th compact.
  EXPECT_LT(page.find("sett.\xc2\xa0" "51, dal"), page.find("sett.\xc2\xa0" "50, dal"));
  EXPECT_NE(page.find("<details class=\"more\" data-rows=\"t-settimane\">"), std::string::npos);
  // The port's name as the configuration has it, escaped, in the table and
  // the legend... of one series there is none.
  EXPECT_NE(page.find("<th scope=\"col\">&lt;VHF&gt;</th>"), std::string::npos);
  // The last week done beside week 51 of 2025, 52 weeks before.
  EXPECT_NE(page.find("<figure id=\"g-anno\">"), std::string::npos);
  EXPECT_NE(page.find("Settimana dal 21/12/25 al 27/12/25"), std::string::npos);
  EXPECT_NE(page.find("Settimana dal 20/12/26 al 26/12/26"), std::string::npos);
  EXPECT_NE(page.find("<title>Connessioni, Settimana dal 20/12/26 al 26/12/26: 16</title>"),
            std::string::npos);
  for (const char* id : {"g-sett-porte", "g-sett-stazioni", "g-sett-messaggi", "g-sett-forward"})
    EXPECT_EQ(count_of(page, std::string("<figure id=\"") + id + "\""), 1u) << id;
  EXPECT_EQ(count_of(page, "<svg class=\"defs\""), 1u);  // the patterns, once
  EXPECT_NE(page.find("Stazioni diverse</span> <strong>12</strong>"), std::string::npos);
  // The week of the log that could not be read is not one without a log.
  EXPECT_EQ(page.find("Settimane senza log"), std::string::npos);

  // Without the week of the year before, the page says so.
  history.weeks.pop_back();
  const std::string without = history_page(history_settings(), history, "");
  EXPECT_EQ(without.find("<figure id=\"g-anno\">"), std::string::npos);
  EXPECT_NE(without.find("non ha la stessa settimana di un anno prima tra i log"),
            std::string::npos);
  EXPECT_EQ(without.find("class=\"links\""), std::string::npos);
}

}  // namespace
}  // namespace morvek
