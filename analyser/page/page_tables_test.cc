#include "page/page_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvek {
namespace {

// A table of every kind of column, with `rows` rows: row i a count i, a
// byte count of 1000 * i, a speed of i * 125 hundredths (none for row 0)
// and i * 61 seconds.
std::string kinds_table(std::size_t rows) {
  std::string out;
  page_table table(out, "t-k", "Tipi",
                   {{"Nome", "Nome"},
                    {"Numero", "N"},
                    {"Byte", "B", column_kind::bytes},
                    {"Byte al secondo", "B/s", column_kind::hundredths},
                    {"Durata", "Sec", column_kind::duration}},
                   rows, true, false);
  for (std::size_t i = 0; i < rows; ++i) {
    const int64_t n = static_cast<int64_t>(i);
    table.row("R" + std::to_string(i), {n, 1000 * n, i == 0 ? unknown_value : n * 125, n * 61});
  }
  table.total_row("Totale", {7, 2048, 925, 3725});
  table.end();
  return out;
}

TEST(PageTables, EveryKindInItsCellsAndInTheCompactRows) {
  const std::string out = kinds_table(45);
  // In cells: as the page writes them; a mean of nothing as a dash.
  for (const char* row :
       {"<tr><th scope=\"row\">R0</th><td>0</td><td>0 byte</td><td>\xe2\x80\x93</td>"
        "<td>0:00:00</td></tr>",
        "<tr><th scope=\"row\">R1</th><td>1</td><td>1.000 byte</td><td>1,25</td>"
        "<td>0:01:01</td></tr>",
        "<tr><th scope=\"row\">R24</th><td>24</td><td title=\"24.000 byte\">23,4 KB</td>"
        "<td>30,00</td><td>0:24:24</td></tr>"})
    EXPECT_NE(out.find(row), std::string::npos) << row;
  // The heads of bytes and durations marked, so that the script makes the
  // cells of the compact rows, which hold the exact bytes and seconds.
  EXPECT_NE(out.find("<th scope=\"col\" class=\"b\">Byte</th><th scope=\"col\">Byte al secondo"
                     "</th><th scope=\"col\" class=\"d\">Durata</th>"),
            std::string::npos);
  EXPECT_NE(out.find("\nR44\t44\t44.000\t55,00\t2.684\n"), std::string::npos);
  EXPECT_NE(out.find("<tr><td>R25\t25\t25.000\t31,25\t1.525\n"), std::string::npos);
  // The totals at the foot, after the first rows, never compact.
  const std::string::size_type foot = out.find(
      "</tbody>\n<tfoot>\n<tr><th scope=\"row\">Totale</th><td>7</td><td title=\"2.048 byte\">"
      "2,0 KB</td><td>9,25</td><td>1:02:05</td></tr>\n</tfoot>\n</table>\n</div>\n<details");
  EXPECT_NE(foot, std::string::npos);
  EXPECT_EQ(out.find("Totale", foot + 60), std::string::npos);
}

TEST(PageTables, AShortTableHasItsFootAndNoCompactRows) {
  const std::string out = kinds_table(3);
  EXPECT_EQ(out.find("<details"), std::string::npos);
  EXPECT_NE(out.find("<tr><th scope=\"row\">R2</th>"), std::string::npos);
  EXPECT_NE(out.find("</tbody>\n<tfoot>\n<tr><th scope=\"row\">Totale</th>"), std::string::npos);
  // No foot when no total was given.
  std::string plain;
  page_table table(plain, "t-p", "Senza totale", {{"Nome", "Nome"}, {"N", "N"}}, 1, false, false);
  table.row("A", {1});
  table.end();
  EXPECT_EQ(plain.find("tfoot"), std::string::npos);
}

}  // namespace
}  // namespace morvek
