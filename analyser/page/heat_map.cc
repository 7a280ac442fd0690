#include "page/heat_map.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "edge/text_format.h"
#include "page/page_charts.h"
#include "page/page_numbers.h"

namespace morvek {

using edge::appendf;

int heat_class(int64_t count, int64_t most) {
  if (count <= 0 || most <= 0) return 0;
  if (count >= most) return heat_classes;
  // The least k with count <= k * most / 5.
  return static_cast<int>(std::clamp<int64_t>((count * heat_classes + most - 1) / most, 1,
                                              heat_classes));
}

std::array<heat_range, heat_classes + 1> heat_ranges(int64_t most) {
  std::array<heat_range, heat_classes + 1> ranges{};
  for (int k = 1; k <= heat_classes; ++k) {
    ranges[static_cast<std::size_t>(k)] = {most * (k - 1) / heat_classes + 1,
                                           most * k / heat_classes};
  }
  return ranges;
}

namespace {

long long wide(int64_t value) { return static_cast<long long>(value); }

// The grid in the shape it is drawn: `counts[row][column]`, with the labels
// of its rows (one or two lines) and columns.
struct grid {
  std::vector<heat_label> rows;     // down the side
  std::vector<heat_label> columns;  // across the top
  std::vector<std::vector<int64_t>> counts;
  std::string row_axis, column_axis;
};

int64_t widest_number(const std::vector<int64_t>& values, int font_size) {
  int64_t width = 0;
  for (int64_t value : values) width = std::max(width, text_width(number_text(value), font_size));
  return width;
}

void text(std::string& out, const char* css_class, int64_t x, int64_t y, const std::string& html) {
  if (css_class != nullptr)
    appendf(out, "<text class=\"%s\" x=\"%lld\" y=\"%lld\">", css_class, wide(x), wide(y));
  else
    appendf(out, "<text x=\"%lld\" y=\"%lld\">", wide(x), wide(y));
  out += html;
  out += "</text>\n";
}

// The description of the map: where its greatest count is, and where its
// numbers are written out.
std::string description(const heat_map& map, int64_t most) {
  if (most <= 0) return "Nessun valore.";
  std::string where;
  for (std::size_t r = 0; r < map.counts.size() && where.empty(); ++r)
    for (std::size_t c = 0; c < map.counts[r].size() && where.empty(); ++c)
      if (map.counts[r][c] == most) {
        const heat_label& row = map.rows[r];
        where = row.first + (row.second.empty() ? "" : " " + row.second) + ", " +
                map.column_word + " " + map.columns[c];
      }
  int64_t all = 0;
  for (const std::vector<int64_t>& row : map.counts)
    for (int64_t count : row) all += count;
  return "In tutto " + number_text(all) + "; il valore più alto è " + number_text(most) + " (" +
         where + "); tutti i numeri, con i totali, sono nella tabella che segue.";
}

// The map in the shape of `g`; `turned` the narrow one, where room is
// short and the totals are headed "Tot.".
std::string grid_svg(const grid& g, bool turned, const std::string& figure_id,
                     const std::string& id, const std::string& description_html, int64_t most) {
  const std::size_t row_count = g.rows.size();
  const std::size_t column_count = g.columns.size();
  std::vector<int64_t> row_totals(row_count, 0), column_totals(column_count, 0), cells;
  int64_t all = 0;
  for (std::size_t r = 0; r < row_count; ++r)
    for (std::size_t c = 0; c < column_count; ++c) {
      const int64_t count = g.counts[r][c];
      row_totals[r] += count;
      column_totals[c] += count;
      all += count;
      cells.push_back(count);
    }
  const bool two_lines = std::any_of(g.columns.begin(), g.columns.end(),
                                     [](const heat_label& l) { return !l.second.empty(); });
  const std::string total_word = turned ? "Tot." : "Totale";
  // The labels of the rows right-aligned before the grid; the cells as wide
  // as their widest number or the total under them, and the label above
  // them; the totals of the rows after the grid.
  int64_t label_width = std::max(text_width(g.row_axis, 12), text_width(total_word, 12));
  for (const heat_label& row : g.rows)
    label_width = std::max(label_width, text_width(row.first + (row.second.empty() ? "" : " ") +
                                                       row.second,
                                                   12));
  // Room to spare for the labels of days ("mer 16/12": the estimate is
  // short of a wide letter or two); the hours of the turned map are digits.
  label_width += turned ? 8 : 16;
  int64_t cell_width = std::max(widest_number(cells, 11), widest_number(column_totals, 11)) + 6;
  for (const heat_label& column : g.columns)
    cell_width = std::max({cell_width, text_width(column.first, 11) + 2,
                           text_width(column.second, 11) + 2});
  cell_width = std::max<int64_t>(cell_width, 22);
  const int64_t cell_height = two_lines ? 18 : 20;
  const int64_t total_width =
      std::max({text_width(total_word, 12), widest_number(row_totals, 11),
                turned ? 0 : text_width(number_text(all), 11)}) +
      10;
  const int64_t top = two_lines ? 32 : 20;
  const int64_t grid_right = label_width + static_cast<int64_t>(column_count) * cell_width;
  const int64_t width = grid_right + total_width;
  const int64_t totals_top = top + static_cast<int64_t>(row_count) * cell_height + 4;
  const int64_t height = totals_top + cell_height + 22;

  std::string out;
  appendf(out,
          "<svg class=\"heat\" viewBox=\"0 0 %lld %lld\" style=\"max-width:%lldpx\" role=\"img\" "
          "aria-labelledby=\"%s-t\" aria-describedby=\"%s-d\">\n",
          wide(width), wide(height), wide(width), figure_id.c_str(), figure_id.c_str());
  // The turned map is described by the first one's description.
  if (id == figure_id) {
    appendf(out, "<desc id=\"%s-d\">", id.c_str());
    out += description_html;
    out += "</desc>\n";
  }
  // Texts of one line as the pieces of one element: a week of busy hours
  // is some hundreds of numbers, drawn twice.
  auto piece = [](std::string& line, int64_t x, const std::string& html) {
    appendf(line, "<tspan x=\"%lld\">", wide(x));
    line += html;
    line += "</tspan>";
  };
  auto line_at = [](std::string& into, int64_t y, const std::string& pieces,
                    const char* css_class = nullptr) {
    if (pieces.empty()) return;
    if (css_class != nullptr)
      appendf(into, "<text class=\"%s\" y=\"%lld\">", css_class, wide(y));
    else
      appendf(into, "<text y=\"%lld\">", wide(y));
    into += pieces;
    into += "</text>\n";
  };
  auto centre = [&](std::size_t c) {
    return label_width + static_cast<int64_t>(c) * cell_width + cell_width / 2;
  };
  // The heads of the columns, the axis of the rows above their labels.
  const int64_t head_y = two_lines ? 12 : 14;
  text(out, "l", label_width - 6, two_lines ? 26 : head_y, g.row_axis);
  std::string first_heads, second_heads;
  for (std::size_t c = 0; c < column_count; ++c) {
    piece(first_heads, centre(c), g.columns[c].first);
    if (!g.columns[c].second.empty()) piece(second_heads, centre(c), g.columns[c].second);
  }
  line_at(out, head_y, first_heads, "s");
  line_at(out, head_y + 14, second_heads, "s");
  text(out, nullptr, grid_right + total_width / 2, two_lines ? 26 : head_y, total_word);
  // The cells of a class as one path, their numbers in one group.
  std::array<std::string, heat_classes + 1> shapes, numbers, row_numbers;
  std::string labels, totals;
  for (std::size_t r = 0; r < row_count; ++r) {
    const int64_t y = top + static_cast<int64_t>(r) * cell_height;
    const int64_t baseline = y + cell_height / 2 + 4;
    const heat_label& row = g.rows[r];
    text(labels, nullptr, label_width - 6, baseline,
         row.first + (row.second.empty() ? "" : " ") + row.second);
    for (std::size_t c = 0; c < column_count; ++c) {
      const int64_t count = g.counts[r][c];
      const std::size_t k = static_cast<std::size_t>(heat_class(count, most));
      const int64_t x = label_width + static_cast<int64_t>(c) * cell_width;
      appendf(shapes[k], "M%lld %lldh%lldv%lldh-%lldz", wide(x + 1), wide(y + 1),
              wide(cell_width - 2), wide(cell_height - 2), wide(cell_width - 2));
      if (count != 0) piece(row_numbers[k], centre(c), number_text(count));
    }
    for (std::size_t k = 1; k < numbers.size(); ++k) {
      line_at(numbers[k], baseline, row_numbers[k]);
      row_numbers[k].clear();
    }
    text(totals, nullptr, grid_right + total_width / 2, baseline, number_text(row_totals[r]));
  }
  out += "<g class=\"l\">\n" + labels + "</g>\n";
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    if (shapes[k].empty()) continue;
    appendf(out, "<path class=\"h%zu\" d=\"", k);
    out += shapes[k];
    out += "\"/>\n";
  }
  for (std::size_t k = 1; k < numbers.size(); ++k) {
    if (numbers[k].empty()) continue;
    appendf(out, "<g class=\"v t%zu\">\n", k);
    out += numbers[k];
    out += "</g>\n";
  }
  // The totals of the columns under the grid, and the total of all.
  const int64_t totals_y = totals_top + cell_height / 2 + 4;
  text(out, "l", label_width - 6, totals_y, total_word);
  std::string column_pieces;
  for (std::size_t c = 0; c < column_count; ++c)
    piece(column_pieces, centre(c), number_text(column_totals[c]));
  line_at(totals, totals_y, column_pieces);
  // The total of all where there is room for it (the description says it
  // too).
  if (!turned) text(totals, nullptr, grid_right + total_width / 2, totals_y, number_text(all));
  out += "<g class=\"v\">\n" + totals + "</g>\n";
  appendf(out, "<line class=\"ax\" x1=\"%lld\" y1=\"%lld\" x2=\"%lld\" y2=\"%lld\"/>\n",
          wide(label_width), wide(totals_top - 2), wide(width), wide(totals_top - 2));
  text(out, nullptr, label_width + static_cast<int64_t>(column_count) * cell_width / 2,
       height - 6, g.column_axis);
  out += "</svg>\n";
  return out;
}

grid turned(const heat_map& map) {
  grid g;
  g.row_axis = map.column_axis;
  g.column_axis = map.row_axis;
  for (const std::string& column : map.columns) g.rows.push_back({column, {}});
  g.columns = map.rows;
  g.counts.assign(map.columns.size(), std::vector<int64_t>(map.rows.size(), 0));
  for (std::size_t r = 0; r < map.rows.size(); ++r)
    for (std::size_t c = 0; c < map.columns.size(); ++c) g.counts[c][r] = map.counts[r][c];
  return g;
}

grid as_given(const heat_map& map) {
  grid g;
  g.row_axis = map.row_axis;
  g.column_axis = map.column_axis;
  g.rows = map.rows;
  for (const std::string& column : map.columns) g.columns.push_back({column, {}});
  g.counts = map.counts;
  return g;
}

void legend(std::string& out, int64_t most) {
  out += "<ul class=\"legend\">\n";
  const std::array<heat_range, heat_classes + 1> ranges = heat_ranges(most);
  for (int k = 0; k <= heat_classes; ++k) {
    const heat_range& range = ranges[static_cast<std::size_t>(k)];
    if (k > 0 && range.from > range.to) continue;
    appendf(out,
            "<li><svg viewBox=\"0 0 10 10\" aria-hidden=\"true\"><rect class=\"h%d\" x=\"0.5\" "
            "y=\"0.5\" width=\"9\" height=\"9\"/></svg> ",
            k);
    if (k == 0) {
      out += "0";
    } else {
      out += number_text(range.from);
      if (range.to > range.from) out += "\xe2\x80\x93" + number_text(range.to);  // an en dash
    }
    out += "</li>\n";
  }
  out += "</ul>\n";
}

}  // namespace

std::string heat_map_figure(const heat_map& map) {
  int64_t most = 0;
  for (const std::vector<int64_t>& row : map.counts)
    for (int64_t count : row) most = std::max(most, count);
  std::string out;
  appendf(out, "<figure id=\"%s\" class=\"full\">\n<figcaption id=\"%s-t\">", map.id.c_str(),
          map.id.c_str());
  out += map.title;
  out += "</figcaption>\n<div class=\"chart wide\">\n";
  const std::string said = description(map, most);
  out += grid_svg(as_given(map), false, map.id, map.id, said, most);
  out += "</div>\n<div class=\"chart narrow\">\n";
  out += grid_svg(turned(map), true, map.id, map.id + "-n", said, most);
  out += "</div>\n";
  legend(out, most);
  out += "</figure>\n";
  return out;
}

}  // namespace morvek
