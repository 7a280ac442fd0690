/*
 * Runs both section writers on hand-made tables and compares the whole text byte for byte, box
 * drawing included; the list of 1500 files is searched only for its ends and its closing line.
 * Records are entered out of name order, so the expected text also proves the sorting. The
 * expected frames are put together here with run, independently of box_line.
 */
#include "report/download_section.h"

#include <gtest/gtest.h>

#include <string>

#include "edge/text_format.h"
#include "test_support.h"

namespace morvek {

using edge::strprintf;

namespace {


// ┌──┬──┬──┬──┐ over four columns.
const std::string four_columns = " \xda" + run(18, '\xc4') + "\xc2" + run(18, '\xc4') + "\xc2" +
                                 run(18, '\xc4') + "\xc2" + run(18, '\xc4') + "\xbf\n";
const std::string footer_top = " \xc6" + run(75, '\xcd') + "\xb5\n";
const std::string footer_bottom = " \xd4" + run(75, '\xcd') + "\xbe\n";

TEST(DownloadSections, EmptyListsWriteNothing) {
  statistics_tables tables;
  tables.pg_count = 3;  // the lists decide, not the counters
  std::string out;
  write_download_stats(out, tables);
  write_pg_stats(out, tables);
  EXPECT_EQ(out, "");
}

TEST(DownloadSections, FiveFilesInByteOrder) {
  statistics_tables tables;
  // First seen in lower case: sorts after upper case and digits. README.TXT
  // and SAMPLE.BIN tie for the most downloads; README.TXT sorts first.
  tables.file_list = {{"report.zip  ", 2}, {"README.TXT  ", 3}, {"SAMPLE.BIN  ", 3},
                      {"7PLUS.EXE   ", 1}, {"ABC         ", 1}};
  // The holder keeps the blanks that pad it to 12, hence the three spaces before "per".
  std::string expected =
      "\n\n" + run(25, ' ') + "Statistica prelievi file:\n" + four_columns +
      "    Nome file, # pr.   Nome file, # pr.   Nome file, # pr.   Nome file, # pr.\n"
      // "   %-12s %3d"
      "   7PLUS.EXE   " " " "  1" "   ABC         " " " "  1"
      "   README.TXT  " " " "  3" "   SAMPLE.BIN  " " " "  3"
      "\n"
      "   report.zip  " " " "  2"
      "\n" + footer_top +
      "      Numero file : 5,   file piu' prelevato : README.TXT   per 3 volte\n" +
      footer_bottom;
  std::string out;
  write_download_stats(out, tables);
  EXPECT_EQ(out, expected);
}

TEST(DownloadSections, FivePrograms) {
  statistics_tables tables;
  // CALLBOOK and echo tie at 4; capitals come before small letters in byte order, so CALLBOOK is
  // walked first and stays the holder.
  tables.pg_list = {{"QTH     ", 1}, {"CALLBOOK", 4}, {"echo    ", 4}, {"BAND    ", 2},
                    {"Z9      ", 1}};
  tables.pg_count = 5;
  std::string expected =
      "\n\n" + run(25, ' ') + "Statistica uso programmi PG:\n" + four_columns +
      "    Nome PG,  uso      Nome PG,  uso      Nome PG,  uso      Nome PG,  uso\n"
      // "    %-8s  %-3d  "
      "    BAND    " "  " "2  " "  " "    CALLBOOK" "  " "4  " "  "
      "    QTH     " "  " "1  " "  " "    Z9      " "  " "1  " "  "
      "\n"
      "    echo    " "  " "4  " "  "
      "\n" + footer_top + run(20, ' ') + "PG piu' richiesto : CALLBOOK per 4 volte\n" +
      footer_bottom;
  std::string out;
  write_pg_stats(out, tables);
  EXPECT_EQ(out, expected);
}

TEST(DownloadSections, ManyFiles) {
  statistics_tables tables;
  // Filled from F1499 down to F0000, the reverse of the order expected in the output.
  for (int i = 1499; i >= 0; --i) tables.file_list.push_back({strprintf("F%04d.ZIP   ", i), 1});
  // Index 700 holds number 1499 - 700 = 799.
  tables.file_list[700].downloads = 2;  // F0799.ZIP
  std::string out;
  write_download_stats(out, tables);
  std::size_t first = out.find("   F0000.ZIP      1   F0001.ZIP      1");
  // 1500 files fill 375 rows exactly, so the last one starts at 374 * 4 = 1496, and the footer
  // must follow it without an empty row.
  std::size_t last = out.find("\n   F1496.ZIP      1   F1497.ZIP      1"
                              "   F1498.ZIP      1   F1499.ZIP      1\n \xc6");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(last, std::string::npos);
  // Finding both texts is not enough: their order shows that the walk ran forward.
  EXPECT_LT(first, last);
  EXPECT_NE(out.find("Numero file : 1500,   file piu' prelevato : F0799.ZIP    per 2 volte\n"),
            std::string::npos);
}

}  // namespace
}  // namespace morvek
