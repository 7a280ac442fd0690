#include "page/depth_sections.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "detail/detail_test_support.h"
#include "page/html_page.h"
#include "page/station_groups.h"

namespace morvek {
namespace {

std::string join_lines(const std::vector<std::string>& lines) {
  std::string log;
  for (const std::string& line : lines) log += line + "\n";
  return log;
}

// A week from a Wednesday into the new year, on the sample BBS's ports:
// QA1ABC on Telnet-A and Telnet-B, and as qa1abc on Telnet-C,
// the forwarding partner QA9BBS on Telnet-B, the sysop's QA1SYS (left out
// of the port lists) and the keyboard.
const std::vector<std::string> new_year_week = {
    "123010000001CA QA1ABC-0",
    "123010000501MR 1",
    "123010001001MLM",
    "123010002001DDIR",
    "123010003001XA",
    "123023000002CB QA9BBS-0",
    "123023000502MW 2B F:QA9BBS T:ALL@WW [1000] S:News",
    "123023001002M> 3 V:QA9BBS [500]",
    "123023020002XB",  // a session of 2 minutes, 1500 bytes
    "123111000003CA QA1SYS-0",
    "123111000503MR 4",
    "123111001003XA",
    "123112000000C@ CONSOL",
    "010108000004CB QA1ABC-0",
    "010108000504MS 5P F:QA1ABC T:QA2XY@ [10] S:Hi",
    "010108001004MK 5",
    "010108002004XB",
    "010109000005CC qa1abc-0",
    "010109001005XC",
};

run_state scanned(const std::vector<std::string>& lines, const std::string& yesterday = "") {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, join_lines(lines), yesterday);
  return state;
}

// The part of the page from `from` up to the next `to`.
std::string between(const std::string& page, const std::string& from, const std::string& to) {
  const std::string::size_type at = page.find(from);
  if (at == std::string::npos) return {};
  return page.substr(at, page.find(to, at + from.size()) - at);
}

// The rows of the table `id` as text: "name|cell|cell...", one a line.
std::string table_rows(const std::string& page, const std::string& id) {
  const std::string table = between(page, "<table id=\"" + id + "\"", "</table>");
  std::string out;
  const std::regex row("<tr><th scope=\"row\">(.*?)</th>(.*?)</tr>");
  const std::regex cell("<td[^>]*>(.*?)</td>");
  const std::regex tag("<[^>]*>");
  for (std::sregex_iterator r(table.begin(), table.end(), row), end; r != end; ++r) {
    out += std::regex_replace((*r)[1].str(), tag, "");
    const std::string cells = (*r)[2];
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != end; ++c)
      out += "|" + (*c)[1].str();
    out += "\n";
  }
  return out;
}

// A day's row of a diary: its label, then the hours that are not 0
// ("10=1"), then its total.
std::string diary_row(const std::string& rows_line) {
  std::vector<std::string> cells;
  std::string::size_type start = 0;
  for (std::string::size_type bar; (bar = rows_line.find('|', start)) != std::string::npos;
       start = bar + 1)
    cells.push_back(rows_line.substr(start, bar - start));
  cells.push_back(rows_line.substr(start));
  std::string out = cells[0];
  for (std::size_t hour = 0; hour + 2 < cells.size(); ++hour)
    if (cells[hour + 1] != "0") out += " " + std::to_string(hour) + "=" + cells[hour + 1];
  return out + " total " + cells.back();
}

std::vector<std::string> diary(const std::string& page, const std::string& id) {
  std::vector<std::string> days;
  const std::string rows = table_rows(page, id);
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = rows.find('\n', start)) != std::string::npos;
       start = end + 1)
    days.push_back(diary_row(rows.substr(start, end - start)));
  return days;
}

TEST(DepthSections, TheDiaryHasADayARowInCalendarOrder) {
  const run_state state = scanned(new_year_week);
  const std::string page = activity_page(state, true);
  // 30 December 2026 is a Wednesday; the January of a log without the
  // year in its name is the next year's (1 January 2027, a Friday).
  EXPECT_EQ(diary(page, "t-diario"),
            (std::vector<std::string>{"mer\xc2\xa0" "30/12 10=1 23=1 total 2",
                                      "gio\xc2\xa0" "31/12 11=1 12=1 total 2",
                                      "ven\xc2\xa0" "01/01 8=1 9=1 total 2",
                                      "Totale 8=1 9=1 10=1 11=1 12=1 23=1 total 6"}));
  EXPECT_EQ(diary(page, "t-diario-inv"),
            (std::vector<std::string>{"mer\xc2\xa0" "30/12 23=1 total 1",
                                      "gio\xc2\xa0" "31/12 total 0", "ven\xc2\xa0" "01/01 total 0",
                                      "Totale 23=1 total 1"}));
  EXPECT_EQ(diary(page, "t-diario-ric").front(), "mer\xc2\xa0" "30/12 23=1 total 1");
  // Every connection the totals count, the keyboard's too.
  EXPECT_NE(page.find("<tr><th scope=\"row\">Connessioni in tutto</th><td>6</td>"),
            std::string::npos);
  // Each diary a heat map beside its table, in the order of the page.
  const std::string section = between(page, "<section id=\"diario\">", "</section>");
  std::size_t at = 0;
  for (const char* part : {"<figure id=\"g-diario\"", "<table id=\"t-diario\"",
                           "<h3>Messaggi inviati in forward</h3>", "<figure id=\"g-diario-inv\"",
                           "<table id=\"t-diario-inv\"", "<h3>Messaggi ricevuti in forward</h3>",
                           "<figure id=\"g-diario-ric\"", "<table id=\"t-diario-ric\""}) {
    const std::size_t found = section.find(part, at);
    EXPECT_NE(found, std::string::npos) << part;
    at = found == std::string::npos ? at : found;
  }
  EXPECT_NE(page.find("<a href=\"#diario\">Diario</a>"), std::string::npos);
}

TEST(DepthSections, DailyTheDiaryIsTheDaysRow) {
  // Yesterday 31 December: the sysop's connection and the keyboard's.
  const run_state state = scanned(new_year_week, "1231");
  const std::string page = activity_page(state, true);
  EXPECT_EQ(diary(page, "t-diario"),
            (std::vector<std::string>{"gio\xc2\xa0" "31/12 11=1 12=1 total 2",
                                      "Totale 11=1 12=1 total 2"}));
  // No forwarding that day; no station of the lists either.
  for (const char* absent : {"t-diario-inv", "t-diario-ric", "id=\"partner\"", "id=\"comandi\"",
                             "id=\"tempi\""})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
}

TEST(DepthSections, ConnectionTimeOfEachPortAndOfAll) {
  run_state state = scanned(new_year_week);
  // Minutes the tables hold, to see them summed and divided.
  auto record = [&state](const char* call, int port) -> user_record* {
    std::string key(call);
    key.resize(6, ' ');
    for (user_record& user : state.tables.user_list)
      if (user.callsign == key && user.port == port) return &user;
    return nullptr;
  };
  ASSERT_NE(record("QA1ABC", 1), nullptr);
  ASSERT_NE(record("QA1ABC", 2), nullptr);
  ASSERT_NE(record("qa1abc", 3), nullptr);
  ASSERT_NE(record("QA9BBS", 2), nullptr);
  record("QA1ABC", 1)->connect_minutes = 30;
  record("QA1ABC", 2)->connect_minutes = 5;
  record("qa1abc", 3)->connect_minutes = 10;
  record("QA9BBS", 2)->connect_minutes = 2;
  record("QA1SYS", 1)->connect_minutes = 500;  // left out with its station
  const std::string page = activity_page(state, true);
  // Telnet-B: QA1ABC and QA9BBS; in all two stations, the case of a
  // callsign not counting.
  EXPECT_EQ(table_rows(page, "t-tempi"),
            "Telnet-A|30|1|30,00|1|30,00\n"
            "Telnet-B|7|2|3,50|2|3,50\n"
            "Telnet-C|10|1|10,00|1|10,00\n"
            "Tutte le porte|47|4|11,75|2|23,50\n");
  EXPECT_NE(page.find("<tfoot>\n<tr><th scope=\"row\">Tutte le porte</th>"), std::string::npos);
}

TEST(DepthSections, PartnersAndTheirSessionsOnTheirPorts) {
  const run_state state = scanned(new_year_week);
  const std::string page = activity_page(state, true);
  // In its port's forward statistics: the report's numbers, then 1
  // session of 2 minutes, 1500 bytes in 120 seconds.
  const std::string forward = table_rows(page, "t-porta-2-fwd");
  EXPECT_NE(forward.find("QA9BBS|1|500 byte|0|0|0|1|1.000 byte|1|0|0|"), std::string::npos)
      << forward;
  EXPECT_NE(forward.find("|1|0:02:00|12,50\n"), std::string::npos) << forward;
  // The port's forwarding summed up, its name leading to that table.
  EXPECT_EQ(table_rows(page, "t-partner"), "Telnet-B|1|1|1|0|1|0:02:00|1,5 KB|12,50\n");
  EXPECT_NE(page.find("<th scope=\"row\"><a href=\"#t-porta-2-fwd\">Telnet-B</a></th>"),
            std::string::npos);
  // One port of partners: their names alone in the chart.
  EXPECT_NE(page.find("<desc id=\"g-velocita-d\">QA9BBS: 12,50</desc>"), std::string::npos);
  EXPECT_NE(page.find("I dieci partner più veloci, in byte al secondo"), std::string::npos);
}

TEST(DepthSections, TheFastestPartnersEachOnItsPort) {
  std::vector<std::string> lines;
  // QA9BBS on Telnet-B and Telnet-C, QB8BBS on Telnet-A: 100 bytes in 20,
  // 10 and 40 seconds; QC7BBS on Telnet-A, a refusal and a message of no
  // bytes in 2 seconds.
  const struct {
    const char* call;
    char port;
    int seconds;
    bool refused;
  } sessions[] = {{"QA9BBS", 'B', 20, false}, {"QA9BBS", 'C', 10, false},
                  {"QB8BBS", 'A', 40, false}, {"QC7BBS", 'A', 2, true}};
  int minute = 0;
  for (const auto& s : sessions) {
    char line[80];
    std::snprintf(line, sizeof line, "1222%02d%02d0007C%c %s-0", 10 + minute / 60, minute % 60,
                  s.port, s.call);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "1222%02d%02d0107MF 1 V:%s [%d]", 10 + minute / 60,
                  minute % 60, s.call, s.refused ? 0 : 100);
    lines.push_back(line);
    if (s.refused) {
      std::snprintf(line, sizeof line, "1222%02d%02d0107MN B:1_QA1BBS V:%s", 10 + minute / 60,
                    minute % 60, s.call);
      lines.push_back(line);
    }
    std::snprintf(line, sizeof line, "1222%02d%02d%02d07X%c", 10 + minute / 60, minute % 60,
                  s.seconds, s.port);
    lines.push_back(line);
    minute += 5;
  }
  const std::string page = activity_page(scanned(lines), true);
  EXPECT_NE(page.find("<desc id=\"g-velocita-d\">QA9BBS (Telnet-C): 10,00; QA9BBS (Telnet-B): "
                      "5,00; QB8BBS (Telnet-A): 2,50</desc>"),
            std::string::npos);
  EXPECT_NE(page.find("ciascuno sulla sua porta"), std::string::npos);
  EXPECT_EQ(table_rows(page, "t-partner"),
            "Telnet-A|2|2|0|1|2|0:00:42|100 byte|2,38\n"
            "Telnet-B|1|1|0|0|1|0:00:20|100 byte|5,00\n"
            "Telnet-C|1|1|0|0|1|0:00:10|100 byte|10,00\n"
            "Tutte le porte|4|4|0|1|4|0:01:12|300 byte|4,17\n");
  // The partner whose session carried nothing is not drawn.
  const std::string forward = table_rows(page, "t-porta-1-fwd");
  EXPECT_NE(forward.find("\nQC7BBS|1|0 byte|1|"), std::string::npos) << forward;
  EXPECT_NE(forward.find("|1|0:00:02|0,00\n"), std::string::npos) << forward;
}

TEST(DepthSections, CommandsOfEachStationOverItsPorts) {
  const run_state state = scanned(new_year_week);
  const std::string page = activity_page(state, true);
  // QA1ABC's rows of Telnet-A (read, list, file server), Telnet-B
  // (written, killed) and Telnet-C (as qa1abc) in one, and said so; QA1SYS
  // and the keyboard not in the lists; forwarding counted in the forward
  // statistics, not here.
  EXPECT_EQ(table_rows(page, "t-comandi"),
            "QA1ABC|1|1|1|1|0|0|1|0|0\n"
            "QA9BBS|0|0|0|0|0|0|0|0|0\n"
            "Tutte le stazioni|1|1|1|1|0|0|1|0|0\n");
  EXPECT_NE(page.find("I nominativi che differiscono solo per maiuscole e minuscole, come QA1ABC "
                      "e qa1abc, sono una stazione sola"),
            std::string::npos);
  EXPECT_NE(page.find("<th scope=\"col\">Messaggi letti</th><th scope=\"col\">Liste</th>"
                      "<th scope=\"col\">Messaggi scritti</th><th scope=\"col\">Messaggi "
                      "cancellati</th><th scope=\"col\">Download</th><th scope=\"col\">Upload"
                      "</th><th scope=\"col\">File server</th><th scope=\"col\">Programmi PG"
                      "</th><th scope=\"col\">Altri</th>"),
            std::string::npos);
  EXPECT_NE(page.find("i messaggi in forward sono nella statistica forward di ogni porta"),
            std::string::npos);
}

TEST(DepthSections, ThousandsOfStationsInCompactRows) {
  std::vector<std::string> lines;
  for (int i = 0; i < 45; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "122210%02d0001CA QC%02d-0", i, i);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "122210%02d0101MR %d", i, i);
    lines.push_back(line);
    std::snprintf(line, sizeof line, "122210%02d0201DDIR", i);
    lines.push_back(line);
  }
  const std::string page = activity_page(scanned(lines), true);
  EXPECT_NE(page.find("<table id=\"t-comandi\" class=\"sortable calls\">"), std::string::npos);
  const std::string more = between(page, "<details class=\"more\" data-rows=\"t-comandi\">",
                                   "</details>");
  EXPECT_NE(more.find("<summary>Le altre 20 righe</summary>"), std::string::npos);
  EXPECT_NE(more.find("Staz.\tLett\tListe\tScr\tCanc\tDown\tUp\tFS\tPG\tAltri"),
            std::string::npos);
  EXPECT_NE(more.find("\nQC44\t1\t0\t0\t0\t0\t0\t1\t0\t0\n</td>"), std::string::npos);
  // The totals stay at the foot of the table, not among the compact rows.
  EXPECT_NE(page.find("<tr><th scope=\"row\">Tutte le stazioni</th><td>45</td><td>0</td>"),
            std::string::npos);
  EXPECT_EQ(more.find("Tutte le stazioni"), std::string::npos);
}

TEST(DepthSections, MarkedForwardStatisticsLeaveThePartnersOut) {
  run_state state = scanned(new_year_week);
  state.config.partial_user_log = false;
  state.config.line_prefix = '\xff';
  const std::string page = activity_page(state, false);
  for (const char* absent : {"id=\"partner\"", "id=\"g-velocita\"", "t-porta-2-fwd",
                             "statistica forward di ogni porta"})
    EXPECT_EQ(page.find(absent), std::string::npos) << absent;
  // The diary of forwarded messages is the totals', which are not marked.
  EXPECT_NE(page.find("id=\"t-diario-inv\""), std::string::npos);
  EXPECT_NE(page.find("id=\"t-comandi\""), std::string::npos);
  EXPECT_NE(activity_page(state, true).find("id=\"partner\""), std::string::npos);
}

// Random stations on three ports, some callsigns on several ports and in
// other cases: the table of commands made through the groups by callsign
// as numbers is the one made by sorting the callsigns themselves, and
// either made in two halves on two threads is the one made row by row.
TEST(DepthSections, CommandsThroughTheGroupsAsThroughTheSortedCalls) {
  std::mt19937 random(2303);
  const char letters[] = "QAqa1";
  for (int round = 0; round < 40; ++round) {
    std::vector<std::string> lines;
    const int count = 1 + static_cast<int>(random() % 160);
    for (int i = 0; i < count; ++i) {
      std::string call = "Q";
      for (std::size_t k = 1 + random() % 5; k > 0; --k) call += letters[random() % 5];
      char head[16];
      std::snprintf(head, sizeof head, "1222%02d%02d00%02d", 8 + i / 60, i % 60, i % 40);
      lines.push_back(std::string(head) + "C" + static_cast<char>('A' + random() % 3) + " " +
                      call + "-0");
      for (std::size_t k = random() % 3; k > 0; --k) lines.push_back(std::string(head) + "DDIR");
      if (random() % 2) lines.push_back(std::string(head) + "MR 1");
    }
    const run_state state = scanned(lines);
    const port_pages ports = summarize_ports(state);
    const std::string grouped = commands_section(state, ports, true, true);
    EXPECT_FALSE(grouped.empty());
    EXPECT_EQ(grouped, commands_section(state, ports, true, false)) << "round " << round;
    const record_positions listed = listed_records(ports);
    callsign_groups groups;
    const bool can_group = group_by_callsign(state.tables.user_list, listed, groups);
    for (const bool by_groups : {true, false}) {
      if (by_groups && !can_group) continue;
      std::string whole, halves;
      append_commands_section(whole, state, listed, by_groups ? &groups : nullptr, true,
                              SIZE_MAX);
      append_commands_section(halves, state, listed, by_groups ? &groups : nullptr, true, 0);
      EXPECT_EQ(halves, whole) << "round " << round << " groups " << by_groups;
    }
  }
}

}  // namespace
}  // namespace morvek
