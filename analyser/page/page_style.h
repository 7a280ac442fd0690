// The page's style sheet, its colours and its script, all inside the page.
#pragma once

#include <array>
#include <string>

namespace morvek {

// A colour of the page, as "#rrggbb", in light and in dark mode.
struct page_colour {
  const char* name;  // the CSS custom property, without its "--"
  const char* light;
  const char* dark;
};

// The colours of the charts' series: s0 the keyboard, s1 to s9 the ports
// (and the series of other charts). In light mode Paul Tol's "muted" scheme
// (its three lightest members taken darker in their own hue, so that every
// colour stands out against white), in dark mode his "light" scheme with
// the "vibrant" magenta for the ninth. A chart of more than one series also
// gives each its own pattern (p0 to p9), so colour never carries the
// meaning alone.
extern const std::array<page_colour, 10> series_colours;

// The sequential scale of the heat maps, from few to many: the fill of the
// classes h1 to h5 and the text on each (t1 to t5). Paul Tol's YlOrBr
// scheme, light to dark on a light page and dark to light on a dark one, so
// that more is always further from the background; its lightness falls (or
// rises) at every step, so a reader with any colour-vision deficiency sees
// the order too. The class h0 (no count) is the page's background, outlined.
extern const std::array<page_colour, 5> heat_colours;
extern const std::array<page_colour, 5> heat_text_colours;

// The page's own colours: background, text, muted text, links, lines and
// the heads of the tables.
extern const std::array<page_colour, 6> text_colours;

// The style sheet, beginning with a line end.
const std::string& page_style_sheet();

// The script: sorting by any column of a table of class "sortable", the
// rows behind a click brought into their table when wanted, a filter box
// above the tables of stations. The page is complete without it.
extern const char page_script[];

}  // namespace morvek
