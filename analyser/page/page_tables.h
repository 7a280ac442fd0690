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

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

enum class column_kind { count, bytes, text };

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
  page_table(const page_table&) = delete;
  page_table& operator=(const page_table&) = delete;

  // A row: its name from the tables (escaped here, without the blanks that
  // fill it), then its numbers, one for each column after the first.
  void row(std::string_view name, std::initializer_list<int64_t> values);
  // A row whose name is the page's own text, in HTML, and whose last cell
  // may be text in HTML (a column of kind text).
  void labelled_row(const std::string& name_html, std::initializer_list<int64_t> values,
                    const std::string& text_html = {});
  // The same, for a number of columns known only when the page is made.
  void labelled_row(const std::string& name_html, const std::vector<int64_t>& values,
                    const std::string& text_html = {});
  // Closes the table, with its compact rows when it has them.
  void end();

 private:
  void cell(int64_t value, column_kind kind);
  void compact_row(std::string_view name, std::initializer_list<int64_t> values);
  template <typename Values>
  void any_labelled_row(const std::string& name_html, const Values& values,
                        const std::string& text_html);

  std::string& out_;
  std::string id_;
  std::string caption_html_;
  std::vector<table_column> columns_;
  bool long_;
  std::size_t written_ = 0;
  std::string compact_;     // the compact rows
  std::size_t widest_ = 0;  // the longest field of a compact row, in characters
};

}  // namespace morvek
