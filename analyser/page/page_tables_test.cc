#include "page/page_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "page/html_text.h"
#include "page/page_numbers.h"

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

// The compact rows of names copied as they are, in one append each, are
// the name as append_html_name shows it and each number as append_number
// writes it after a tab: names plain, blank-padded, all blanks, with
// characters that HTML escapes and with code page bytes, beside numbers of
// every size and sign (small ones only in every other table, where a name
// is the widest field) and tables of one to twenty columns of counts,
// bytes and durations (hundredths take the field-by-field way); the tab
// stops follow the widest field, whichever way each row went.
TEST(PageTables, CompactRowsAsTheNameAndTheNumbersMakeThem) {
  const std::vector<std::string> names = {"QA1ABC", "QB3Q  ",  "  QC1 ", "      ", "", "QA1ABC-WIDE1",
                                          "A&B   ", "<x>",     "caff\x82", "Q\"1'"};
  const std::string long_name(65, 'L');  // longer than the rows copied whole take
  const int64_t numbers[] = {0, 7, 999, 1000, -1, -1234, 123456789, INT64_MIN, INT64_MAX};
  const column_kind kinds[] = {column_kind::count, column_kind::bytes, column_kind::duration};
  for (std::size_t columns = 1; columns <= 20; ++columns) {
    std::vector<table_column> heads = {{"Nome", "Nome"}};
    for (std::size_t c = 0; c < columns; ++c) heads.push_back({"C", "C", kinds[c % 3]});
    const std::size_t rows = 60;
    std::string out;
    page_table table(out, "t-c", "Compatte", heads, rows, true, false);
    std::string expected;
    std::size_t widest = 4;  // "Nome"
    for (std::size_t r = 0; r < rows; ++r) {
      std::vector<int64_t> values;
      for (std::size_t c = 0; c < columns; ++c)
        values.push_back(numbers[(r * 7 + c * 3) % (columns % 2 == 0 ? 9 : 4)]);
      const std::string& name =
          r == rows - 1 && columns % 2 == 0 ? long_name : names[r % names.size()];
      table.row(name, values);
      if (r < first_table_rows) continue;
      std::string line = html_name(name);
      const std::string::size_type first = name.find_first_not_of(' ');
      if (first != std::string::npos)
        widest = std::max(widest, name.find_last_not_of(' ') - first + 1);
      for (int64_t value : values) {
        const std::string field = number_text(value);
        widest = std::max(widest, field.size());
        line += '\t' + field;
      }
      expected += line + '\n';
    }
    table.end();
    EXPECT_NE(out.find("<tbody>\n<tr><td>" + expected + "</td></tr>"), std::string::npos)
        << columns;
    EXPECT_NE(out.find("style=\"--t:" + std::to_string(widest + 2) + ";"), std::string::npos)
        << columns;
  }
}

}  // namespace
}  // namespace morvek
