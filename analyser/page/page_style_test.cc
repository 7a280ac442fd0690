#include "page/page_style.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace morvek {
namespace {

// The relative luminance of "#rrggbb", as the contrast ratio of the web's
// accessibility guidelines defines it.
double luminance(const std::string& colour) {
  unsigned r = 0, g = 0, b = 0;
  EXPECT_EQ(std::sscanf(colour.c_str(), "#%2x%2x%2x", &r, &g, &b), 3) << colour;
  auto linear = [](unsigned value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

double contrast(const std::string& a, const std::string& b) {
  const double x = luminance(a), y = luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

const page_colour& text_colour(const char* name) {
  for (const page_colour& colour : text_colours)
    if (std::string(colour.name) == name) return colour;
  ADD_FAILURE() << "no colour " << name;
  return text_colours[0];
}

TEST(PageStyle, EveryColourStandsOutAgainstItsBackground) {
  const page_colour& background = text_colour("bg");
  const page_colour& head = text_colour("head");
  for (bool dark : {false, true}) {
    const std::string bg = dark ? background.dark : background.light;
    const std::string head_bg = dark ? head.dark : head.light;
    // Bars and patterns: 3 to 1, as graphics need.
    for (const page_colour& colour : series_colours)
      EXPECT_GE(contrast(dark ? colour.dark : colour.light, bg), 3.0)
          << colour.name << (dark ? " dark" : " light");
    // Text, also on the heads of the tables: 4.5 to 1.
    for (const char* name : {"fg", "muted", "link"}) {
      const page_colour& colour = text_colour(name);
      EXPECT_GE(contrast(dark ? colour.dark : colour.light, bg), 4.5) << name << dark;
      EXPECT_GE(contrast(dark ? colour.dark : colour.light, head_bg), 4.5) << name << dark;
    }
  }
}

// A colour as a reader with a red-green deficiency (protanopia,
// deuteranopia) or a blue-yellow one (tritanopia) sees it, in linear RGB,
// after the simulation matrices of Machado, Oliveira and Fernandes (2009)
// at full severity.
struct linear_rgb {
  double r, g, b;
};

linear_rgb seen(const std::string& colour, int deficiency) {
  static const double matrices[4][9] = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},
      {0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116,
       1.051998},
      {0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940,
       0.968881},
      {1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367,
       0.303900},
  };
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(colour.c_str(), "#%2x%2x%2x", &r, &g, &b);
  auto linear = [](unsigned value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double in[3] = {linear(r), linear(g), linear(b)};
  const double* m = matrices[deficiency];
  auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
  return {clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2]),
          clamp(m[3] * in[0] + m[4] * in[1] + m[5] * in[2]),
          clamp(m[6] * in[0] + m[7] * in[1] + m[8] * in[2])};
}

// The distance of two colours in CIELAB (the CIE 1976 difference).
double difference(const linear_rgb& a, const linear_rgb& b) {
  auto lab = [](const linear_rgb& c, double out[3]) {
    const double x = (0.4124 * c.r + 0.3576 * c.g + 0.1805 * c.b) / 0.95047;
    const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    const double z = (0.0193 * c.r + 0.1192 * c.g + 0.9505 * c.b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    out[0] = 116 * f(y) - 16;
    out[1] = 500 * (f(x) - f(y));
    out[2] = 200 * (f(y) - f(z));
  };
  double p[3], q[3];
  lab(a, p);
  lab(b, q);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

TEST(PageStyle, PortColoursDifferForEveryReader) {
  // Ten colours cannot all be far apart for every deficiency: the patterns
  // carry the rest. The colours of the first ports, the most used, and the
  // two of the forward chart stay apart for everyone.
  const char* const deficiencies[] = {"normal vision", "protanopia", "deuteranopia", "tritanopia"};
  for (bool dark : {false, true})
    for (int d = 0; d < 4; ++d)
      for (std::size_t i = 0; i < 5; ++i)
        for (std::size_t j = i + 1; j < 5; ++j) {
          const double distance =
              difference(seen(dark ? series_colours[i].dark : series_colours[i].light, d),
                         seen(dark ? series_colours[j].dark : series_colours[j].light, d));
          EXPECT_GE(distance, 10.0) << series_colours[i].name << " and " << series_colours[j].name
                                    << (dark ? " in dark mode" : " in light mode") << " with "
                                    << deficiencies[d];
        }
}

// The lightness (CIE L*) of a colour as a reader sees it.
double lightness(const linear_rgb& c) {
  const double y = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

TEST(PageStyle, TheHeatScaleIsInOrderForEveryReader) {
  const char* const deficiencies[] = {"normal vision", "protanopia", "deuteranopia", "tritanopia"};
  const page_colour& background = text_colour("bg");
  for (bool dark : {false, true}) {
    const std::string bg = dark ? background.dark : background.light;
    for (int d = 0; d < 4; ++d) {
      // Each class further from the background than the one before, by a
      // step that shows: the order needs no hue.
      double before = lightness(seen(bg, d));
      for (const page_colour& colour : heat_colours) {
        const double now = lightness(seen(dark ? colour.dark : colour.light, d));
        EXPECT_GE(std::abs(now - lightness(seen(bg, d))),
                  std::abs(before - lightness(seen(bg, d))) + 8)
            << colour.name << (dark ? " dark" : " light") << " with " << deficiencies[d];
        before = now;
      }
    }
    // The number in a cell readable on it (4.5 to 1); the classes of the
    // most stand out against the page (3 to 1).
    for (std::size_t k = 0; k < heat_colours.size(); ++k) {
      const std::string cell = dark ? heat_colours[k].dark : heat_colours[k].light;
      const std::string text = dark ? heat_text_colours[k].dark : heat_text_colours[k].light;
      EXPECT_GE(contrast(cell, text), 4.5) << heat_colours[k].name << (dark ? " dark" : " light");
      if (k >= 3) {
        EXPECT_GE(contrast(cell, bg), 3.0) << heat_colours[k].name << dark;
      }
    }
  }
  const std::string& sheet = page_style_sheet();
  for (const page_colour& colour : heat_colours)
    EXPECT_NE(sheet.find("." + std::string(colour.name) + "{fill:var(--" + colour.name + ")}"),
              std::string::npos);
  EXPECT_NE(sheet.find(".h0{fill:var(--bg);stroke:var(--line)}"), std::string::npos);
}

TEST(PageStyle, TheSheetCarriesThePalette) {
  const std::string& sheet = page_style_sheet();
  for (const page_colour& colour : series_colours) {
    EXPECT_NE(sheet.find("--" + std::string(colour.name) + ":" + colour.light), std::string::npos);
    EXPECT_NE(sheet.find("--" + std::string(colour.name) + ":" + colour.dark), std::string::npos);
    // A pattern of its own, for the charts of more than one series.
    const std::string n(colour.name + 1);
    EXPECT_NE(sheet.find(".f" + n + "{fill:url(#p" + n + ")}"), std::string::npos);
  }
  // The light palette again for paper.
  EXPECT_NE(sheet.find("@media print{:root{color-scheme:light;--bg:#ffffff"), std::string::npos);
}

}  // namespace
}  // namespace morvek
