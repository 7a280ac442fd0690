#include "page/page_tables.h"

#include <algorithm>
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
    // The script makes the cells of bytes and durations again from the
    // compact rows' exact numbers.
    out_ += column.kind == column_kind::bytes      ? "<th scope=\"col\" class=\"b\">"
            : column.kind == column_kind::duration ? "<th scope=\"col\" class=\"d\">"
                                                   : "<th scope=\"col\">";
    out_ += column.name;
    out_ += "</th>";
  }
  out_ += "</tr></thead>\n<tbody>\n";
  for (const table_column& column : columns_) widest_ = std::max(widest_, std::strlen(column.short_name));
}

page_table::page_table(std::string& out, const page_table& whole)
    : out_(out),
      id_(whole.id_),
      columns_(whole.columns_),
      long_(true),
      written_(first_table_rows) {}

void page_table::add_part(const page_table& part) {
  written_ += part.written_ - first_table_rows;
  widest_ = std::max(widest_, part.widest_);
}

namespace {

// A value of a column that is not of bytes, as the cells and the compact
// rows show it.
void append_value(std::string& out, int64_t value, column_kind kind) {
  if (kind == column_kind::hundredths || kind == column_kind::duration) {
    if (value == unknown_value) {
      out += "\xe2\x80\x93";  // an en dash
    } else if (kind == column_kind::hundredths) {
      append_hundredths(out, value);
    } else {
      append_duration(out, value);
    }
    return;
  }
  append_number(out, value);
}

}  // namespace

void page_table::cells(std::string& out, const int64_t* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const column_kind kind = kind_of(i + 1);
    if (kind == column_kind::bytes) {
      out += "<td";
      append_bytes_element(out, values[i]);
    } else {
      out += "<td>";
      append_value(out, values[i], kind);
    }
    out += "</td>";
  }
}

std::string& page_table::compact_rows() {
  if (compact_at_ == no_compact) compact_at_ = out_.size();
  return out_;
}

void page_table::compact_fields(const int64_t* values, std::size_t count) {
  std::string& rows = out_;
  // A line of text each: a long table's rows are most of a busy page, and a
  // browser reads them as one piece of text. Byte counts and durations as
  // exact numbers (bytes, seconds), from which the script makes their cells
  // again. The fields are gathered in `line` and appended together, not
  // field by field (a row of the commands has ten): append_value's own
  // text for each, as put_number writes the numbers (page_numbers.h).
  constexpr std::size_t room = 512;
  char line[room];
  char* at = line;
  for (std::size_t i = 0; i < count; ++i) {
    const column_kind kind = kind_of(i + 1);
    if (kind == column_kind::hundredths ||
        static_cast<std::size_t>(at - line) + 1 + number_room > room) {
      rows.append(line, static_cast<std::size_t>(at - line));
      at = line;
      rows += '\t';
      const std::size_t before = rows.size();
      append_value(rows, values[i],
                   kind == column_kind::bytes || kind == column_kind::duration
                       ? column_kind::count
                       : kind);
      widest_ = std::max(widest_, rows.size() - before);
      continue;
    }
    *at++ = '\t';
    char* const field = at;
    at = put_number(at, values[i]);
    widest_ = std::max(widest_, static_cast<std::size_t>(at - field));
  }
  rows.append(line, static_cast<std::size_t>(at - line));
}

bool page_table::plain_compact_row(std::string_view shown_name, const int64_t* values,
                                   std::size_t count) {
  // What append_html_name, compact_fields and the line end append, for the
  // rows that hold most of a busy page: the name copied as it is, each
  // field as put_number writes it.
  constexpr std::size_t room = 512;
  if (shown_name.size() > 64 || count > (room - 64 - 1) / (1 + number_room)) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (kind_of(i + 1) == column_kind::hundredths) return false;
  if (!is_plain_html_text(shown_name)) return false;
  char line[room];
  if (!shown_name.empty()) std::memcpy(line, shown_name.data(), shown_name.size());
  char* at = line + shown_name.size();
  std::size_t widest = std::max(widest_, shown_name.size());
  for (std::size_t i = 0; i < count; ++i) {
    *at++ = '\t';
    char* const field = at;
    at = put_number(at, values[i]);
    widest = std::max(widest, static_cast<std::size_t>(at - field));
  }
  *at++ = '\n';
  compact_rows().append(line, static_cast<std::size_t>(at - line));
  widest_ = widest;
  return true;
}

void page_table::row(std::string_view name, const int64_t* values, std::size_t count) {
  ++written_;
  if (long_ && written_ > first_table_rows) {
    // The name without the blanks either side, as append_html_name shows it.
    const std::string_view::size_type first = name.find_first_not_of(' ');
    const std::string_view shown =
        first == std::string_view::npos
            ? std::string_view()
            : name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (plain_compact_row(shown, values, count)) return;
    std::string& rows = compact_rows();
    append_html_name(rows, name);
    widest_ = std::max(widest_, shown_length(name));
    compact_fields(values, count);
    rows += '\n';
    return;
  }
  out_ += "<tr><th scope=\"row\">";
  append_html_name(out_, name);
  out_ += "</th>";
  cells(out_, values, count);
  out_ += "</tr>\n";
}

void page_table::labelled_row(const std::string& name_html, const int64_t* values,
                              std::size_t count, const std::string& text_html) {
  ++written_;
  if (long_ && written_ > first_table_rows) {
    std::string& rows = compact_rows();
    rows += name_html;
    compact_fields(values, count);
    if (!text_html.empty()) rows += '\t' + text_html;
    rows += '\n';
    return;
  }
  out_ += "<tr><th scope=\"row\">" + name_html + "</th>";
  cells(out_, values, count);
  if (count + 1 < columns_.size()) out_ += "<td>" + text_html + "</td>";
  out_ += "</tr>\n";
}

void page_table::total_row(const std::string& name_html, const std::vector<int64_t>& values) {
  foot_ += "<tr><th scope=\"row\">" + name_html + "</th>";
  cells(foot_, values.data(), values.size());
  foot_ += "</tr>\n";
}

void page_table::end() {
  // Without compact rows all goes at the end of `out`; with them, in front
  // of them.
  std::string before_rows;
  std::string& head = compact_at_ == no_compact ? out_ : before_rows;
  head += "</tbody>\n";
  if (!foot_.empty()) head += "<tfoot>\n" + foot_ + "</tfoot>\n";
  head += "</table>\n</div>\n";
  if (compact_at_ == no_compact) return;
  const std::size_t rest = written_ - first_table_rows;
  appendf(head, "<details class=\"more\" data-rows=\"%s\">\n<summary>", id_.c_str());
  head += rest == 1 ? "L'altra riga" : "Le altre " + number_text(static_cast<int64_t>(rest)) +
                                               " righe";
  head += "</summary>\n";
  // The tab stops one character past the longest field; in print as many
  // columns of rows as fit.
  appendf(head, "<div class=\"scroll rows\" style=\"--t:%zu;--n:%zu\">\n<table>\n<caption>",
          widest_ + 2, columns_.size());
  head += caption_html_;
  head += ": le altre righe</caption>\n<thead><tr><th scope=\"col\">";
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) head += '\t';
    head += columns_[i].short_name;
  }
  head += "</th></tr></thead>\n<tbody>\n<tr><td>";
  out_.insert(compact_at_, head);
  out_ += "</td></tr>\n</tbody>\n</table>\n</div>\n</details>\n";
}

}  // namespace morvek
