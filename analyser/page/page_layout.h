// What the pages share: their frame, their heading, the boxes of a summary,
// and the list of sections a page is made of.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "report/port_section.h"
#include "state.h"

namespace morvek {

// Opens a page: its head with the style sheet, and its body.
void open_page(std::string& out, const std::string& title_html);
// Closes it, with the script when `script`.
void close_page(std::string& out, bool script);

// The heading of a page: the program, the title, the period.
void page_header(std::string& out, const std::string& heading_html,
                 const std::string& period_html);

// The period of the report: "dal <first><between><last>".
std::string period_html(const run_state& state, const char* between);

// A box of a summary: its label and its value (both HTML).
void summary_item(std::string& out, const std::string& label_html, const std::string& value_html);

// The name of a port, as HTML; port 0 is the keyboard.
std::string port_name_html(const settings& config, int port);
// The same as bytes of the configuration, for the charts.
std::string port_label(const settings& config, int port);

// What the page shows of every port that has a section in the report:
// port_pages of report/port_section.h.

// The sections of a page, each with its entry in the page's contents. A
// section is added whole, in the order the page shows them.
class page_sections {
 public:
  void add(const char* id, const std::string& label_html, const std::string& html);
  // The entry of a section that its writer put in the page itself, when it
  // wrote anything (`written`).
  void add_written(const char* id, const std::string& label_html, bool written);
  const std::string& html() const { return html_; }
  // The list of the sections, for the page's navigation.
  std::string contents() const;
  bool has(const char* id) const;

 private:
  std::string html_, contents_;
};

}  // namespace morvek
