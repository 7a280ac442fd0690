// The tables of the page: a caption, a head of column names, a row header
// (the name) and the numbers of each row.
//
// A long table shows its first rows; the others wait behind a click in a
// compact form (the cells of a row in one, apart by tabs, the style sheet
// setting the tab stops), which the page's script turns into rows of the
// table when they are opened, sorted or filtered. Without the script they
// read as they are, and print in as many columns as the paper holds, the
// column names at the head of each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

// What a column holds: counts; byte counts (in KB or MB, the exact count in
// the title); text in HTML (the last column of a labelled row only);
// hundredths, shown with two decimals ("9,25"); seconds, shown as hours,
// minutes and seconds ("1:02:05"). The compact rows hold byte counts and
// seconds as plain numbers.
enum class column_kind { count, bytes, text, hundredths, duration };

// A value that is not known (a mean of nothing), shown as a dash.
inline constexpr int64_t unknown_value = INT64_MIN;

struct table_column {
  const char* name;        // the page's own text, in HTML
  const char* short_name;  // the same in a few letters, for the compact rows
  column_kind kind = column_kind::count;
};

// A table of more than `long_table_rows` rows shows its first
// `first_table_rows`.
constexpr std::size_t long_table_rows = 40;
constexpr std::size_t first_table_rows = 25;
// A table of stations of more than `filter_rows` rows gets a filter box.
constexpr std::size_t filter_rows = 12;

class page_table {
 public:
  // Opens the table in `out`. `id` is unique in the page; `rows` the number
  // of rows that will come; `calls` when the names are callsigns (the
  // script adds a filter box).
  page_table(std::string& out, std::string id, const std::string& caption_html,
             std::vector<table_column> columns, std::size_t rows, bool sortable, bool calls);
  // A part of the compact rows of `whole`, a long table, made apart (on
  // another thread) into `out`: every row written to it is a compact row,
  // as from the first compact row of the whole on. Its text goes into the
  // whole, in order, through add_compact_text(), then add_part() counts its
  // rows. `out` may be emptied between rows (its text handed on in pieces):
  // the part keeps no place in it.
  page_table(std::string& out, const page_table& whole);
  page_table(const page_table&) = delete;
  page_table& operator=(const page_table&) = delete;

  // Compact rows of a part, after those written so far; and, once all of
  // its text is in, the part's rows.
  void add_compact_text(std::string_view rows) { compact_rows().append(rows); }
  void add_part(const page_table& part);

  // A row: its name from the tables (escaped here, without the blanks that
  // fill it), then its numbers, one for each column after the first.
  void row(std::string_view name, std::initializer_list<int64_t> values) {
    row(name, values.begin(), values.size());
  }
  void row(std::string_view name, const std::vector<int64_t>& values) {
    row(name, values.data(), values.size());
  }
  // A row whose name is the page's own text, in HTML, and whose last cell
  // may be text in HTML (a column of kind text).
  void labelled_row(const std::string& name_html, std::initializer_list<int64_t> values,
                    const std::string& text_html = {}) {
    labelled_row(name_html, values.begin(), values.size(), text_html);
  }
  // The same, for a number of columns known only when the page is made.
  void labelled_row(const std::string& name_html, const std::vector<int64_t>& values,
                    const std::string& text_html = {}) {
    labelled_row(name_html, values.data(), values.size(), text_html);
  }
  // The row of the totals, at the foot of the table: it stays there when
  // the table is sorted, and is never one of the compact rows.
  void total_row(const std::string& name_html, const std::vector<int64_t>& values);
  // Closes the table, with its compact rows when it has them.
  void end();

 private:
  void row(std::string_view name, const int64_t* values, std::size_t count);
  void labelled_row(const std::string& name_html, const int64_t* values, std::size_t count,
                    const std::string& text_html);
  column_kind kind_of(std::size_t column) const {
    return column < columns_.size() ? columns_[column].kind : column_kind::count;
  }
  void cells(std::string& out, const int64_t* values, std::size_t count);
  // The fields of a compact row after its name, each after a tab.
  void compact_fields(const int64_t* values, std::size_t count);
  // The whole compact row of a plain name (is_plain_html_text) and numbers
  // without hundredths, in one append; false, and nothing written, for any
  // other.
  bool plain_compact_row(std::string_view shown_name, const int64_t* values, std::size_t count);

  std::string& out_;
  std::string id_;
  std::string caption_html_;
  std::vector<table_column> columns_;
  bool long_;
  std::size_t written_ = 0;
  // The compact rows go straight into `out`, from compact_at_ on: what
  // comes before them there (the end of the table, the head of the
  // compact rows, whose tab stops depend on their widest field) is put in
  // front of them at the end.
  static constexpr std::size_t no_compact = static_cast<std::size_t>(-1);
  std::size_t compact_at_ = no_compact;
  std::string& compact_rows();
  std::string foot_;        // the row of the totals
  std::size_t widest_ = 0;  // the longest field of a compact row, in characters
};

}  // namespace morvek
