#include "page/page_tables.h"

#include <cstring>

#include "edge/text_format.h"
#include "page/html_text.h"
#include "page/page_numbers.h"

namespace morvek {

using edge::appendf;

namespace {

// The characters a name shows: a byte is one, whatever its escape.
std::size_t shown_length(std::string_view name) {
  const std::string_view::size_type first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  return name.find_last_not_of(' ') - first + 1;
}

}  // namespace

page_table::page_table(std::string& out, std::string id, const std::string& caption_html,
                       std::vector<table_column> columns, std::size_t rows, bool sortable,
                       bool calls)
    : out_(out),
      id_(std::move(id)),
      caption_html_(caption_html),
      columns_(std::move(columns)),
      long_(rows > long_table_rows) {
  // A filter box is worth its room from a dozen stations up.
  calls = calls && rows > filter_rows;
  out_ += long_ ? "<div class=\"scroll long\">\n" : "<div class=\"scroll\">\n";
  appendf(out_, "<table id=\"%s\"", id_.c_str());
  if (sortable || calls)
    appendf(out_, " class=\"%s%s%s\"", sortable ? "sortable" : "", sortable && calls ? " " : "",
            calls ? "calls" : "");
  out_ += ">\n<caption>" + caption_html_ + "</caption>\n<thead><tr>";
  for (const table_column& column : columns_) {
    out_ += column.kind == column_kind::bytes ? "<th scope=\"col\" class=\"b\">"
                                              : "<th scope=\"col\">";
    out_ += column.name;
    out_ += "</th>";
  }
  out_ += "</tr></thead>\n<tbody>\n";
  for (const table_column& column : columns_) widest_ = std::max(widest_, std::strlen(column.short_name));
}

void page_table::cell(int64_t value, column_kind kind) {
  if (kind == column_kind::bytes) {
    out_ += "<td";
    append_bytes_element(out_, value);
  } else {
    out_ += "<td>";
    append_number(out_, value);
  }
  out_ += "</td>";
}

void page_table::compact_row(std::string_view name, std::initializer_list<int64_t> values) {
  // A line of text each: a long table's rows are most of a busy page, and a
  // browser reads them as one piece of text.
  append_html_name(compact_, name);
  widest_ = std::max(widest_, shown_length(name));
  for (int64_t value : values) {
    compact_ += '\t';
    const std::size_t before = compact_.size();
    append_number(compact_, value);
    widest_ = std::max(widest_, compact_.size() - before);
  }
  compact_ += '\n';
}

void page_table::row(std::string_view name, std::initializer_list<int64_t> values) {
  if (long_ && written_ >= first_table_rows) {
    ++written_;
    compact_row(name, values);
    return;
  }
  ++written_;
  out_ += "<tr><th scope=\"row\">";
  append_html_name(out_, name);
  out_ += "</th>";
  std::size_t column = 1;
  for (int64_t value : values) {
    cell(value, column < columns_.size() ? columns_[column].kind : column_kind::count);
    ++column;
  }
  out_ += "</tr>\n";
}

void page_table::labelled_row(const std::string& name_html, std::initializer_list<int64_t> values,
                              const std::string& text_html) {
  any_labelled_row(name_html, values, text_html);
}

void page_table::labelled_row(const std::string& name_html, const std::vector<int64_t>& values,
                              const std::string& text_html) {
  any_labelled_row(name_html, values, text_html);
}

template <typename Values>
void page_table::any_labelled_row(const std::string& name_html, const Values& values,
                                  const std::string& text_html) {
  if (long_ && written_ >= first_table_rows) {
    ++written_;
    compact_ += name_html;
    for (int64_t value : values) {
      compact_ += '\t';
      append_number(compact_, value);
    }
    if (!text_html.empty()) compact_ += '\t' + text_html;
    compact_ += '\n';
    return;
  }
  ++written_;
  out_ += "<tr><th scope=\"row\">" + name_html + "</th>";
  std::size_t column = 1;
  for (int64_t value : values) {
    cell(value, column < columns_.size() ? columns_[column].kind : column_kind::count);
    ++column;
  }
  if (column < columns_.size()) out_ += "<td>" + text_html + "</td>";
  out_ += "</tr>\n";
}

void page_table::end() {
  out_ += "</tbody>\n</table>\n</div>\n";
  if (compact_.empty()) return;
  const std::size_t rest = written_ - first_table_rows;
  appendf(out_, "<details class=\"more\" data-rows=\"%s\">\n<summary>", id_.c_str());
  out_ += rest == 1 ? "L'altra riga" : "Le altre " + number_text(static_cast<int64_t>(rest)) +
                                               " righe";
  out_ += "</summary>\n";
  // The tab stops one character past the longest field; in print as many
  // columns of rows as fit.
  appendf(out_, "<div class=\"scroll rows\" style=\"--t:%zu;--n:%zu\">\n<table>\n<caption>",
          widest_ + 2, columns_.size());
  out_ += caption_html_;
  out_ += ": le altre righe</caption>\n<thead><tr><th scope=\"col\">";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) out_ += '\t';
    out_ += columns_[i].short_name;
  }
  out_ += "</th></tr></thead>\n<tbody>\n<tr><td>";
  out_ += compact_;
  out_ += "</td></tr>\n</tbody>\n</table>\n</div>\n</details>\n";
}

}  // namespace morvek
