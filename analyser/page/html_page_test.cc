#include "page/html_page.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "errors.h"
#include "report/port_section.h"
#include "report/report.h"
#include "test_support.h"

namespace morvek {
namespace {

int32_t& kind(run_state& state, char k) {
  return state.totals.kind_counts[static_cast<std::size_t>(k - activity_totals::first_kind)];
}

user_record user(const std::string& call, int port, int connections, int minutes) {
  user_record record = station(call, port, connections);
  record.connect_minutes = minutes;
  return record;
}

// A week of two ports and the keyboard, an excluded station with forward
// traffic, downloads, a PG program and a station over the attempt limit.
run_state week_state() {
  run_state state;
  state.options.period_word = "settimanale";
  settings& c = state.config;
  c.bbs_callsign = "QA1BBS";
  c.port_names[1] = "VHF";
  c.port_names[2] = "UHF";
  c.excluded_calls[0] = "XX0XX ";
  state.scan.scan_start = "15/12/26 ore: 00.01";
  state.scan.scan_end = "21/12/26 ore: 23.59";
  activity_totals& t = state.totals;
  t.resets = 1;
  t.port_connections = {1, 6, 3};
  t.hourly_connections[0][0] = 1;
  t.hourly_connections[10][1] = 4;
  t.hourly_connections[23][1] = 2;
  t.hourly_connections[10][2] = 1;
  t.hourly_connections[11][2] = 2;
  kind(state, 'R') = 3;
  kind(state, 'J') = 2;
  kind(state, 'H') = 1;
  t.downloads_yapp = 3;

  statistics_tables& tables = state.tables;
  user_record abc = user("QA1ABC", 1, 3, 30);
  abc.sent_count = 2;
  abc.sent_bytes = 700;
  abc.received_count = 5;
  abc.received_bytes = 5000;
  abc.bulletins = 4;
  abc.privates = 1;
  user_record excluded = user("XX0XX ", 1, 1, 5);
  excluded.received_count = 1;
  excluded.received_bytes = 40;
  user_record b3q = user("QB3Q  ", 1, 2, 50);
  b3q.yapp_downloads = 11;
  tables.user_list = {abc,
                      b3q,
                      excluded,
                      user("qa1abc", 2, 2, 10),
                      user("QA2XY ", 2, 1, 0),
                      user("QA1ABC", 0, 1, 0)};
  tables.file_list = {{"README.TXT  ", 2}, {"SAMPLE.BIN  ", 1}};
  tables.download_list = {{"QB3Q  ", "README.TXT  ", 2}, {"QA1ABC", "SAMPLE.BIN  ", 1}};
  tables.pg_list = {{"ECHO    ", 4}};
  tables.pg_count = 1;
  tables.over_limit_calls[0] = "QB3Q  ";
  return state;
}

// The text alternative of the chart `id`, or "(no chart)".
std::string chart_numbers(const std::string& page, const std::string& id) {
  const std::string start = "<desc id=\"" + id + "-d\">";
  std::string::size_type at = page.find(start);
  if (at == std::string::npos) return "(no chart)";
  at += start.size();
  return page.substr(at, page.find("</desc>", at) - at);
}

// The part of the page from `from` up to the next `to`.
std::string between(const std::string& page, const std::string& from, const std::string& to) {
  std::string::size_type at = page.find(from);
  if (at == std::string::npos) return {};
  return page.substr(at, page.find(to, at + from.size()) - at);
}

TEST(HtmlPage, ChartsAreTheTablesNumbers) {
  const std::string page = activity_page(week_state(), true);
  EXPECT_EQ(chart_numbers(page, "g-porte"), "Tastiera: 1; VHF: 6; UHF: 3");
  EXPECT_EQ(chart_numbers(page, "g-ore"),
            "0: 1 (Tastiera 1); 10: 5 (VHF 4, UHF 1); 11: 2 (UHF 2); 23: 2 (VHF 2)");
  // The port lists added up by callsign (QA1ABC on ports 1 and 2), the
  // excluded call left out as the lists leave it out; ties by name.
  EXPECT_EQ(chart_numbers(page, "g-cnx"), "QA1ABC: 5; QB3Q: 2; QA2XY: 1");
  EXPECT_EQ(chart_numbers(page, "g-min"), "QB3Q: 50; QA1ABC: 40");
  // The forward blocks: the excluded call has one, as partial_user_log is off.
  EXPECT_EQ(chart_numbers(page, "g-fwd"),
            "QA1ABC: 7 (Ricevuti da 5, Inviati a 2); XX0XX: 1 (Ricevuti da 1)");
  EXPECT_EQ(chart_numbers(page, "g-file"), "README.TXT: 2; SAMPLE.BIN: 1");
}

TEST(HtmlPage, ChartsShowTheTopTenOnly) {
  run_state state = week_state();
  state.tables.user_list.clear();
  state.tables.file_list.clear();
  // QBL1 to QBA1 with 1, 1, 2, 2 ... 6, 6 connections; files of 1 to 12
  // downloads.
  for (int i = 0; i < 12; ++i) {
    state.tables.user_list.push_back(
        user(std::string("QB") + char('A' + 11 - i) + "1  ", 1, 1 + i / 2, i));
    state.tables.file_list.push_back({std::string("FILE") + char('A' + i) + ".ZIP   ", 1 + i});
  }
  const std::string page = activity_page(state, true);
  EXPECT_EQ(chart_numbers(page, "g-cnx"),
            "QBA1: 6; QBB1: 6; QBC1: 5; QBD1: 5; QBE1: 4; QBF1: 4; QBG1: 3; QBH1: 3; QBI1: 2; "
            "QBJ1: 2")
      << "ties in the byte order of the callsigns";
  EXPECT_EQ(chart_numbers(page, "g-file"),
            "FILEL.ZIP: 12; FILEK.ZIP: 11; FILEJ.ZIP: 10; FILEI.ZIP: 9; FILEH.ZIP: 8; "
            "FILEG.ZIP: 7; FILEF.ZIP: 6; FILEE.ZIP: 5; FILED.ZIP: 4; FILEC.ZIP: 3");
  // The tables themselves keep every station and file.
  EXPECT_EQ(between(page, "<section id=\"prelievi\">", "</section>").find("FILEA.ZIP") !=
                std::string::npos,
            true);
}

// The summary items of a port section, "Label=value" in page order.
std::string summary_items(const std::string& page, int port) {
  const std::string section =
      between(page, "<section id=\"porta-" + std::to_string(port) + "\">", "</section>");
  std::string out;
  const std::regex item("<li><span>([^<]*)</span> <strong>([^<]*)</strong></li>");
  for (std::sregex_iterator it(section.begin(), section.end(), item), end; it != end; ++it)
    out += (out.empty() ? "" : " ") + (*it)[1].str() + "=" + (*it)[2].str();
  return out;
}

// The same values as the text report prints them in the port's summary, in
// the page's words.
std::string report_summary(const std::string& report, const std::string& port_name) {
  const std::string section =
      between(report, "Elenco connessioni porta: " + port_name + "\n", "Bps fwd:");
  const std::string::size_type at = section.find("   Connessioni:");
  if (at == std::string::npos) return "(no section)";
  int connections = 0, uploads = 0, downloads = 0, stations = 0, most_up = 0, most_down = 0;
  long bps = 0;
  char most_cnx[8] = "", up_holder[8] = "", down_holder[8] = "";
  const std::string lines =
      section.substr(at) + between(report.substr(report.find(section)), "Bps fwd:", "\n");
  if (std::sscanf(lines.c_str(),
                  "   Connessioni: %d  Upload: %d Download: %d  Utenti: %d  Max cnx: %6[^\n]\n"
                  "   Max upload : %6c %d file,  Max download: %6c %d file, Bps fwd: %ld",
                  &connections, &uploads, &downloads, &stations, most_cnx, up_holder, &most_up,
                  down_holder, &most_down, &bps) != 10)
    return "(unreadable: " + lines + ")";
  auto name = [](const char* text) {
    std::string s(text);
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  auto holder = [&name](const char* call, int value, const char* unit) {
    if (name(call) == "???") return std::string("nessuna");
    return name(call) + " (" + std::to_string(value) + unit + ")";
  };
  // The report gives the holder of most connections without the number.
  const std::string cnx = name(most_cnx) == "???" ? "nessuna" : name(most_cnx);
  char out[512];
  std::snprintf(out, sizeof out,
                "Connessioni=%d Upload YAPP=%d Download YAPP=%d Stazioni=%d Più connessioni=%s "
                "Più upload=%s Più download=%s Velocità di forward stimata=%ld bps",
                connections, uploads, downloads, stations, cnx.c_str(),
                holder(up_holder, most_up, " file").c_str(),
                holder(down_holder, most_down, " file").c_str(), bps);
  return out;
}

// The summary of the page with the count of the most connections taken
// out, as the report does not print it.
std::string without_count(const std::string& items) {
  return std::regex_replace(items, std::regex("(Più connessioni=[^ ]+) \\([0-9]+\\)"), "$1");
}

TEST(HtmlPage, PortSummariesAreTheReportsOwn) {
  run_state state = week_state();
  const std::string page = activity_page(state, true);
  const std::string report = activity_report_text(state);
  EXPECT_EQ(without_count(summary_items(page, 1)), report_summary(report, "VHF"));
  EXPECT_EQ(without_count(summary_items(page, 2)), report_summary(report, "UHF"));
  EXPECT_EQ(summary_items(page, 1),
            "Connessioni=6 Upload YAPP=0 Download YAPP=11 Stazioni=2 Più connessioni=QA1ABC (3) "
            "Più upload=nessuna Più download=QB3Q (11 file) Velocità di forward stimata=8 bps");
  // The station list in callsign order without the excluded call; the
  // forward blocks with it.
  EXPECT_NE(page.find("<tbody>\n<tr><th scope=\"row\">QA1ABC</th><td>3</td><td>0</td><td>0</td>"
                      "<td>30</td></tr>\n<tr><th scope=\"row\">QB3Q</th><td>2</td><td>11</td>"
                      "<td>0</td><td>50</td></tr>\n</tbody>"),
            std::string::npos);
  // The partner's sessions after the report's numbers: none here, so no
  // speed.
  EXPECT_NE(page.find("<tr><th scope=\"row\">XX0XX</th><td>0</td><td>0 byte</td><td>0</td>"
                      "<td>0</td><td>0</td><td>1</td><td>40 byte</td><td>0</td><td>0</td>"
                      "<td>0</td><td>5</td><td>1</td><td>1</td><td>0</td><td>0:00:00</td>"
                      "<td>\xe2\x80\x93</td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("porta-0"), std::string::npos);  // the keyboard has no section
}

TEST(HtmlPage, MarkedPartsFollowTheShowFlag) {
  struct {
    bool partial_user_log;
    bool show_marked;
    bool shown;
  } cases[] = {{false, true, true}, {false, false, false}, {true, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    run_state state = week_state();
    state.config.partial_user_log = c.partial_user_log;
    state.config.line_prefix = c.partial_user_log ? ' ' : '\xff';
    const std::string page = activity_page(state, c.show_marked);
    const std::string what = std::to_string(c.partial_user_log) + std::to_string(c.show_marked);
    for (const char* part : {"Messaggi in remoto respinti (REJ)",
                             "Messaggi in remoto trattenuti (HOLD)",
                             "<h3>Statistica forward della porta VHF</h3>", "id=\"g-fwd\"",
                             "<section id=\"partner\">"})
      EXPECT_EQ(page.find(part) != std::string::npos, c.shown) << what << " " << part;
    // What is never marked stays.
    EXPECT_NE(page.find("Messaggi letti"), std::string::npos) << what;
    EXPECT_NE(page.find("id=\"g-cnx\""), std::string::npos) << what;
  }
}

TEST(HtmlPage, SectionsOnlyWhereTheReportHasThem) {
  run_state state = week_state();
  std::string page = activity_page(state, true);
  for (const char* id : {"totali", "grafici", "tempi", "porta-1", "porta-2", "partner", "comandi",
                         "prelievi", "pg", "tentativi"})
    EXPECT_NE(page.find("<section id=\"" + std::string(id) + "\">"), std::string::npos) << id;
  EXPECT_NE(page.find("<h2>Stazioni oltre il limite di 10 tentativi di download</h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">QB3Q</th><td>1</td><td>2</td>"
                      "<td>README.TXT\xc2\xa0(2)</td></tr>"),
            std::string::npos);

  // No YAPP download: no file section and no file chart, as in the report;
  // no PG program, no PG section; the only station over the limit excluded.
  state.totals.downloads_yapp = 0;
  state.tables.pg_count = 0;
  state.config.excluded_calls[1] = "QB3Q  ";
  page = activity_page(state, true);
  for (const char* part : {"id=\"prelievi\"", "id=\"g-file\"", "id=\"pg\"", "id=\"tentativi\"",
                           "href=\"#prelievi\"", "href=\"#tentativi\""})
    EXPECT_EQ(page.find(part), std::string::npos) << part;

  // A port with connections and no record: its section, empty, with the
  // report's "  ??? " holders.
  state.totals.port_connections[3] = 2;
  page = activity_page(state, true);
  EXPECT_EQ(summary_items(page, 3),
            "Connessioni=2 Upload YAPP=0 Download YAPP=0 Stazioni=0 Più connessioni=nessuna "
            "Più upload=nessuna Più download=nessuna Velocità di forward stimata=1 bps");
}

TEST(HtmlPage, HostileTextsAreEscaped) {
  run_state state = week_state();
  state.config.bbs_callsign = "QA1<BBS>";
  state.config.port_names[1] = "V\"H'F&";
  state.tables.file_list[0].file_name = "<img src=x> ";  // 12 wide, as the table holds it
  state.tables.download_list[0].file_name = "\x1b[2J\x07.ZIP";
  state.tables.pg_list[0].program = "</style>";
  const std::string page = activity_page(state, true);
  for (const char* raw : {"<BBS>", "<img", "\x1b", "\x07",
                          "</style>\n</head>\n<body>\n<header>"
                          "</style>"})
    EXPECT_EQ(page.find(raw), std::string::npos) << raw;
  EXPECT_NE(
      page.find("<title>Rapporto settimanale di attività di QA1&lt;BBS&gt; Packet BBS</title>"),
      std::string::npos);
  EXPECT_NE(page.find("<h2>Porta V&quot;H&#39;F&amp;</h2>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"#porta-1\">V&quot;H&#39;F&amp;</a>"), std::string::npos);
  // The same in the sections of the week in depth.
  EXPECT_NE(page.find("<tr><th scope=\"row\">V&quot;H&#39;F&amp;</th><td>80</td><td>5</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"#t-porta-1-fwd\">V&quot;H&#39;F&amp;</a>"), std::string::npos);
  EXPECT_EQ(chart_numbers(page, "g-file"), "&lt;img src=x&gt;: 2; SAMPLE.BIN: 1");
  EXPECT_NE(page.find("<td>\xe2\x90\x9b[2J\xe2\x90\x87.ZIP\xc2\xa0(2)</td>"),
            std::string::npos);
  EXPECT_NE(page.find("<th scope=\"row\">&lt;/style&gt;</th>"), std::string::npos);
  // Only the page's own style sheet and script, nothing from outside.
  EXPECT_EQ(page.find("<style>"), page.rfind("<style>"));
  for (const char* external : {"src=\"", "href=\"http", "<link", "@import"})
    EXPECT_EQ(page.find(external), std::string::npos) << external;
  // url() only for the page's own patterns.
  EXPECT_FALSE(std::regex_search(page, std::regex("url\\((?!#p[0-9]\\))")));
}

TEST(HtmlPage, StationPageHoldsItsMessageAndTheTotal) {
  run_state state = week_state();
  state.tables.download_list.push_back({"qa1abc", "KEPS.TXT    ", 3});
  state.tables.user_list[3].sent_bytes = 1500000;
  const std::string page = station_page(state, find_station(state.tables, "QA1ABC"), "QA1ABC");
  // Port 1, then port 2 (in the case of its own record), then the total;
  // never the keyboard.
  EXPECT_NE(page.find("<thead><tr><th scope=\"col\">Dato</th><th scope=\"col\">VHF</th>"
                      "<th scope=\"col\">UHF (qa1abc)</th><th scope=\"col\">Totale</th></tr>"
                      "</thead>"),
            std::string::npos);
  EXPECT_EQ(page.find("Tastiera"), std::string::npos);
  // The lines of the personal message, each a row, with the sum of the
  // ports; the speed of the total from the total bytes and minutes.
  for (const char* row :
       {"<tr><th scope=\"row\">Messaggi inviati alla stazione</th><td>2</td><td>0</td>"
        "<td>2</td></tr>",
        "<tr><th scope=\"row\">Byte inviati</th><td>700 byte</td><td title=\"1.500.000 byte\">"
        "1,4 MB</td><td title=\"1.500.700 byte\">1,4 MB</td></tr>",
        "<tr><th scope=\"row\">Messaggi ricevuti dalla stazione</th><td>5</td><td>0</td>"
        "<td>5</td></tr>",
        "<tr><th scope=\"row\">Bollettini</th><td>4</td><td>0</td><td>4</td></tr>",
        "<tr><th scope=\"row\">Minuti di connessione</th><td>30</td><td>10</td><td>40</td>"
        "</tr>",
        "<tr><th scope=\"row\">Connessioni</th><td>3</td><td>2</td><td>5</td></tr>",
        "<tr><th scope=\"row\">Bps teorici</th><td>23</td><td>0</td><td>4.705</td></tr>",
        "<tr><th scope=\"row\">Download YAPP</th><td>0</td><td>0</td><td>0</td></tr>"})
    EXPECT_NE(page.find(row), std::string::npos) << row;
  EXPECT_NE(page.find("<h2>File prelevati da QA1ABC</h2>"), std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">SAMPLE.BIN</th><td>1</td></tr>\n"
                      "<tr><th scope=\"row\">KEPS.TXT</th><td>3</td></tr>"),
            std::string::npos);
  EXPECT_NE(page.find("<li><span>File prelevati</span> <strong>2</strong></li>\n"
                      "<li><span>Tentativi di download</span> <strong>4</strong></li>"),
            std::string::npos);
  EXPECT_NE(page.find("<title>QA1ABC - Rapporto connessioni di QA1ABC su QA1BBS Packet BBS"
                      "</title>"),
            std::string::npos);
  EXPECT_NE(page.find("dal 15/12/26 ore: 00.01, al 21/12/26 ore: 23.59"), std::string::npos);

  // One port: no total column.
  const std::string single = station_page(state, find_station(state.tables, "QB3Q  "), "QB3Q  ");
  EXPECT_EQ(single.find("Totale"), std::string::npos);
  EXPECT_NE(single.find("<tr><th scope=\"row\">Download YAPP</th><td>11</td></tr>"),
            std::string::npos);
}

TEST(HtmlPage, StationPageWithoutRecordsSaysSo) {
  run_state state = week_state();
  state.tables.user_list.push_back(user("QA0KBD", 0, 1, 0));
  state.tables.download_list.push_back({"QA0KBD", "KEPS.TXT    ", 1});
  for (const char* call : {"QZ9ZZ ", "QA0KBD"}) {  // unknown; the keyboard only
    const std::string page = station_page(state, find_station(state.tables, call), call);
    EXPECT_NE(page.find("<p class=\"note\">Nessuna statistica per " +
                        std::string(call).substr(0, std::string(call).find_last_not_of(' ') + 1) +
                        " in questo periodo"),
              std::string::npos)
        << call;
    EXPECT_EQ(page.find("<section"), std::string::npos) << call;
    EXPECT_EQ(page.find("<script>"), std::string::npos) << call;
  }
}

TEST(HtmlPage, LongTablesShowTheirFirstRowsAndTheRestCompactly) {
  run_state state = week_state();
  state.tables.user_list.clear();
  state.totals.port_connections = {0, 60, 0};
  // 60 stations QC00 to QC59, each with a forward block.
  for (int i = 0; i < 60; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "QC%02d  ", i);
    user_record record = user(call, 1, 1 + i, 1000 * i);
    record.received_count = 1;
    record.received_bytes = 1234567;
    state.tables.user_list.push_back(record);
  }
  const std::string page = activity_page(state, true);
  const std::string list = between(page, "<div class=\"scroll long\">\n<table id=\"t-porta-1\"",
                                   "</details>");
  // The first 25 as rows of the table, the other 35 as compact rows behind
  // a click; every number on the page.
  EXPECT_NE(list.find("<tr><th scope=\"row\">QC24</th><td>25</td><td>0</td><td>0</td>"
                      "<td>24.000</td></tr>\n</tbody>"),
            std::string::npos);
  EXPECT_EQ(list.find("<th scope=\"row\">QC25"), std::string::npos);
  EXPECT_NE(list.find("<details class=\"more\" data-rows=\"t-porta-1\">\n<summary>Le altre 35 "
                      "righe</summary>"),
            std::string::npos);
  // The tab stops past the longest field ("59.000"), the short names at
  // the head.
  EXPECT_NE(list.find("<div class=\"scroll rows\" style=\"--t:8;--n:5\">"), std::string::npos);
  EXPECT_NE(list.find("<thead><tr><th scope=\"col\">Staz.\tCnx\tYD\tYU\tMin</th></tr></thead>"),
            std::string::npos);
  // A line of text each, in one cell.
  EXPECT_NE(list.find("<tbody>\n<tr><td>QC25\t26\t0\t0\t25.000\nQC26\t27\t0\t0\t26.000\n"),
            std::string::npos);
  EXPECT_NE(list.find("\nQC59\t60\t0\t0\t59.000\n</td></tr>\n</tbody>"), std::string::npos);
  // The forward table the same, its byte counts exact in the compact rows
  // and in KB or MB with the exact count in the title in the others.
  const std::string forward = between(page, "<table id=\"t-porta-1-fwd\"", "</details>");
  EXPECT_NE(forward.find("<tr><th scope=\"row\">QC00</th><td>0</td><td>0 byte</td><td>0</td>"
                         "<td>0</td><td>0</td><td>1</td><td title=\"1.234.567 byte\">1,2 MB</td>"),
            std::string::npos);
  EXPECT_NE(forward.find("\nQC59\t0\t0\t0\t0\t0\t1\t1.234.567\t0\t0\t0\t59.000\t60\t"),
            std::string::npos);
  EXPECT_NE(forward.find("<th scope=\"col\" class=\"b\">Byte ricevuti</th>"), std::string::npos);
  // A filter box for tables of many stations, added by the script.
  EXPECT_NE(page.find("<table id=\"t-porta-1\" class=\"sortable calls\">"), std::string::npos);
  EXPECT_NE(page.find("<table id=\"t-prelievi\" class=\"sortable\">"), std::string::npos);
}

TEST(HtmlPage, EveryTableHasACaptionAndEveryRowItsHeader) {
  run_state state = week_state();
  const std::string page = activity_page(state, true);
  const std::string station = station_page(state, find_station(state.tables, "QA1ABC"), "QA1ABC");
  for (const std::string* p : {&page, &station}) {
    std::size_t tables = 0, captions = 0, rows = 0, headers = 0;
    for (std::size_t at = p->find("<table"); at != std::string::npos; at = p->find("<table", at + 1))
      ++tables;
    for (std::size_t at = p->find("<caption>"); at != std::string::npos;
         at = p->find("<caption>", at + 1))
      ++captions;
    const std::regex row("<tr>(<t[hd])");
    for (std::sregex_iterator it(p->begin(), p->end(), row), end; it != end; ++it) {
      ++rows;
      if ((*it)[1] == "<th") ++headers;
    }
    EXPECT_GT(tables, 0u);
    EXPECT_EQ(captions, tables);
    EXPECT_EQ(headers, rows);
  }
  // The page's own words: no report abbreviations, no apostrophes for
  // accents, no heading that ends in a colon.
  for (const char* old : {"???", "# pr.", "attivita'", "piu'", ":</h2>", ":</h3>", "Max cnx"})
    EXPECT_EQ(page.find(old), std::string::npos) << old;
}

TEST(HtmlPage, AnEmptyPeriodSaysSo) {
  run_state state;
  state.options.period_word = "giornaliero";
  state.scan.scan_start = "21/12/26 ore: 00.00";
  state.scan.scan_end = "21/12/26 ore: 23.59";
  const std::string page = activity_page(state, true);
  EXPECT_NE(page.find("<p class=\"note\">Nessuna connessione in questo periodo"), std::string::npos);
  EXPECT_NE(page.find("<tr><th scope=\"row\">Connessioni in tutto</th><td>0</td><td></td></tr>"),
            std::string::npos);
  EXPECT_EQ(page.find("id=\"grafici\""), std::string::npos);
  EXPECT_EQ(activity_page(week_state(), true).find("Nessuna connessione"), std::string::npos);
}

TEST(HtmlPage, ChartsSayWhatTheyAddUp) {
  run_state state = week_state();
  const std::string page = activity_page(state, true);
  // QA1ABC and qa1abc apart in the tables (3 and 2), one in the charts (5),
  // and said so beside them.
  EXPECT_EQ(chart_numbers(page, "g-cnx"), "QA1ABC: 5; QB3Q: 2; QA2XY: 1");
  EXPECT_NE(page.find("<tr><th scope=\"row\">qa1abc</th><td>2</td>"), std::string::npos);
  const std::string figure = between(page, "<figure id=\"g-cnx\">", "</figure>");
  EXPECT_NE(figure.find("<p class=\"note\">Ogni stazione somma le sue righe di tutte le porte; i "
                        "nominativi che differiscono solo per maiuscole e minuscole, come QA1ABC "
                        "e qa1abc, sono sommati"),
            std::string::npos);
  // Without such calls the note says only the sum over the ports.
  state.tables.user_list[3].callsign = "QA3ZZZ";
  EXPECT_NE(activity_page(state, true)
                .find("<p class=\"note\">Ogni stazione somma le sue righe di tutte le porte.</p>"),
            std::string::npos);
  // Each chart says its order.
  for (const char* title : {"Connessioni per porta, in ordine di porta",
                            "Connessioni per ora del giorno, dalle 0 alle 23",
                            "Le dieci stazioni con più connessioni, dalla prima",
                            "in ordine di ricevuti più inviati", "I file più prelevati, dal primo"})
    EXPECT_NE(page.find(title), std::string::npos) << title;
}

TEST(HtmlPage, WritingReplacesTheFileOrFailsWithItsMessage) {
  scratch_directory dir("html_page_test");
  const std::string path = dir.path("settimana.html");
  write_file(path, "old page");
  write_page(path, "new page");
  EXPECT_EQ(read_file(path), "new page");
  const std::string missing = dir.path("missing/settimana.html");
  try {
    write_page(missing, "page");
    ADD_FAILURE() << "no failure";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()), write_error_message(missing));
  }
  EXPECT_EQ(dir.entries(), 1u);  // no temporary file left behind
}

// The page written in pieces, straight into its file with the list of the
// sections it expects, or again through a scratch file when that list
// comes out otherwise, is the page made whole, byte for byte: the week,
// long port lists with compact rows and forward blocks, a week whose
// station over the attempt limit downloaded nothing (the list expects its
// section) and one with that station excluded, and one without downloads,
// PG programs or forward traffic; with and without what is marked and the
// link to the history. The file replaces the old one, and a folder that
// takes no file fails as write_page does.
TEST(HtmlPage, WrittenInPiecesIsThePageMadeWhole) {
  run_state week = week_state();
  run_state long_lists = week_state();
  long_lists.totals.port_connections = {0, 300, 1};
  for (int i = 0; i < 300; ++i) {
    char call[8];
    std::snprintf(call, sizeof call, "QD%03d ", i);
    user_record record = user(call, 1 + i % 2, 1 + i, 7 * i);
    record.received_count = i % 3;
    record.received_bytes = 1000 * i;
    long_lists.tables.user_list.push_back(record);
  }
  run_state nothing_downloaded = week_state();
  nothing_downloaded.tables.download_list.erase(nothing_downloaded.tables.download_list.begin());
  run_state excluded_over_limit = nothing_downloaded;
  excluded_over_limit.config.excluded_calls[1] = "qb3q  ";
  run_state plain = week_state();
  plain.totals.downloads_yapp = 0;
  plain.tables.pg_count = 0;
  plain.tables.over_limit_calls[0].clear();
  for (user_record& record : plain.tables.user_list) record.sent_count = record.received_count = 0;
  scratch_directory dir("html_page_test");
  const std::string path = dir.path("settimana.html");
  write_file(path, "old page");
  for (const run_state* state : {&week, &long_lists, &nothing_downloaded, &excluded_over_limit,
                                 &plain})
    for (bool show_marked : {true, false})
      for (const std::string link : {"", "storico.html"}) {
        write_activity_page(path, *state, show_marked, link);
        EXPECT_EQ(read_file(path), activity_page(*state, show_marked, link))
            << show_marked << " " << link;
      }
  EXPECT_EQ(dir.entries(), 1u);
#ifndef _WIN32
  // A pipe takes the page in place, where nothing written comes back: it
  // gets the page through the scratch file at once, whole and once.
  const std::string pipe = dir.path("pipe.html");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const run_state* state : {&week, &nothing_downloaded}) {
    std::string got;
    std::thread reader([&] { got = read_file(pipe); });
    write_activity_page(pipe, *state, true, "");
    reader.join();
    EXPECT_EQ(got, activity_page(*state, true, ""));
  }
  std::filesystem::remove(pipe);
#endif
  const std::string missing = dir.path("missing/settimana.html");
  try {
    write_activity_page(missing, week, true);
    ADD_FAILURE() << "no failure";
  } catch (const fatal_error& e) {
    EXPECT_EQ(std::string(e.what()), write_error_message(missing));
  }
  EXPECT_EQ(dir.entries(), 1u);
}

}  // namespace
}  // namespace morvek

namespace morvek {
namespace {

// The summaries of the ports that a run makes once for the report and the
// page give both the texts that each gave with its own.
TEST(HtmlPage, SharedPortSummariesGiveTheSameReportAndPage) {
  std::vector<run_state> states(4, week_state());
  states[1].config.partial_user_log = true;
  states[2].config.line_prefix = '\xff';
  for (int i = 0; i < 3000; ++i)
    states[3].tables.user_list.push_back(user("Q" + std::to_string(i * 7919 % 3001), 1 + i % 3,
                                              1 + i % 5, i % 11));
  for (run_state& state : states) {
    // The report notes what it wrote in the state: each on a copy.
    run_state shared = state;
    shared.port_summaries = std::make_shared<const port_pages>(summarize_ports(shared));
    EXPECT_EQ(activity_report_text(shared), activity_report_text(state));
    EXPECT_EQ(activity_page(shared, false), activity_page(state, false));
    EXPECT_EQ(activity_page(shared, true), activity_page(state, true));
  }
}

}  // namespace
}  // namespace morvek
