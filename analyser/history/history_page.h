// The history of the weeks as a web page, one self-contained UTF-8 file as
// the report's page is (page/html_page.h): a summary, the charts of the
// weeks (connections per port, stations and new stations, messages,
// forwarding, the last complete week beside the same week a year before),
// and a table of the weeks, newest first.
#pragma once

#include <string>

#include "history/week_history.h"
#include "state.h"

namespace morvek {

// `activity_link`: where the page of the report is from this page (a
// relative URL, page_link()), or empty when the run writes none.
std::string history_page(const settings& config, const week_history& history,
                         const std::string& activity_link);

// The URL of the file at `to` seen from a page at `from`: both taken from
// the current directory, the name alone when they share a folder, else a
// path relative to the page's folder; bytes other than letters, digits and
// "-._~/" percent-encoded, so that it can stand in an attribute as it is.
std::string page_link(const std::string& from, const std::string& to);

// The paragraph of the link from one page to the other ("<p class=\"links\">
// ..."), or nothing when `link` is empty.
std::string link_paragraph(const std::string& link, const char* text_html);

}  // namespace morvek
