/*
 * Writes the HTML frame that pages share, and gathers a page's sections along with the navigation
 * entries that link to them. The frame functions append to the caller's string, so the order of
 * calls is the order in the document: open_page leaves the body open, page_header and summary_item
 * add to it, and close_page ends it. Parameters named _html go in as they are, so callers pass
 * finished HTML.
 */
#include "page/page_layout.h"

#include "edge/text_format.h"
#include "page/html_text.h"
#include "page/page_style.h"
#include "report/report.h"

namespace morvek {

using edge::appendf;

void open_page(std::string& out, const std::string& title_html) {
  out += "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<meta name=\"color-scheme\" content=\"light dark\">\n";
  appendf(out, "<meta name=\"generator\" content=\"%s\">\n", program_ident);
  out += "<title>" + title_html + "</title>\n<style>";  // the sheet begins with a line end
  out += page_style_sheet();
  out += "</style>\n</head>\n<body>\n";
}

void close_page(std::string& out, bool script) {
  if (script) {
    out += "<script>\n";
    out += page_script;
    out += "</script>\n";
  }
  out += "</body>\n</html>\n";
}

void page_header(std::string& out, const std::string& heading_html,
                 const std::string& period_html) {
  appendf(out, "<header>\n<p class=\"ident\">%s</p>\n", program_ident);
  out += "<h1>" + heading_html + "</h1>\n<p class=\"period\">" + period_html + "</p>\n</header>\n";
}

// `between` goes in as markup, without the html_text that both ends pass through.
std::string period_html(const run_state& state, const char* between) {
  return "dal " + html_text(state.scan.scan_start) + between + html_text(state.scan.scan_end);
}

void summary_item(std::string& out, const std::string& label_html, const std::string& value_html) {
  out += "<li><span>" + label_html + "</span> <strong>" + value_html + "</strong></li>\n";
}

// A port other than 0 must be a valid index into port_names.
std::string port_name_html(const settings& config, int port) {
  return port == 0 ? std::string("Tastiera")
                   : html_name(config.port_names[static_cast<std::size_t>(port)]);
}

std::string port_label(const settings& config, int port) {
  return port == 0 ? std::string("Tastiera")
                   : std::string(config.port_names[static_cast<std::size_t>(port)]);
}

void page_sections::add(const char* id, const std::string& label_html, const std::string& html) {
  // An empty section gets no entry either, so the contents don't link to it.
  if (html.empty()) return;
  html_ += html;
  appendf(contents_, "<li><a href=\"#%s\">", id);
  contents_ += label_html + "</a></li>\n";
}

// Leaves html_ alone; the entry lands after those added so far, so call it in page order.
void page_sections::add_written(const char* id, const std::string& label_html, bool written) {
  if (!written) return;
  appendf(contents_, "<li><a href=\"#%s\">", id);
  contents_ += label_html + "</a></li>\n";
}

std::string page_sections::contents() const {
  return "<nav aria-label=\"Sezioni\">\n<ul>\n" + contents_ + "</ul>\n</nav>\n";
}

bool page_sections::has(const char* id) const {
  // The closing quote is part of the search, so that "a1" isn't found in the entry of "a10".
  return contents_.find("href=\"#" + std::string(id) + "\"") != std::string::npos;
}

}  // namespace morvek
