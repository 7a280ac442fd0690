/*
 * Builds the page's style sheet once, from four tables of colours and a block of fixed rules, and
 * holds the script as one constant string. page_style_sheet() calls build_style_sheet() on its
 * first use, which has add_colours() turn the tables into CSS custom properties three times:
 * light, dark under a media query, and light again for print. The rules take the palette through
 * var(), so one text of rules serves both modes and paper. The blocks share the selector :root, so
 * their order in the sheet decides which values win.
 */
#include "page/page_style.h"

namespace morvek {

// Each name is matched by hand in the rules below: s3 needs the class .s3, filled with var(--s3),
// and .f3, filled with the pattern p3. Order counts too: the tests hold the first five entries, s0
// to s4, at least 10 apart in CIELAB under each simulated deficiency, and every entry to a
// contrast of 3 to 1 against bg in both modes.
const std::array<page_colour, 10> series_colours = {{
    {"s0", "#5e5e5e", "#dddddd"},  // grey: the keyboard
    {"s1", "#cc6677", "#77aadd"},  // rose; light blue
    {"s2", "#332288", "#ee8866"},  // indigo; orange
    {"s3", "#988d52", "#eedd88"},  // sand; light yellow
    {"s4", "#117733", "#ffaabb"},  // green; pink
    {"s5", "#6293ab", "#99ddff"},  // cyan; light cyan
    {"s6", "#882255", "#44bb99"},  // wine; mint
    {"s7", "#3f9c8d", "#bbcc33"},  // teal; pear
    {"s8", "#919130", "#aaaa00"},  // olive; olive
    {"s9", "#aa4499", "#ee3377"},  // purple; magenta
}};

// Five of the nine of YlOrBr, chosen so that every step shows for every
// reader (see the tests).
const std::array<page_colour, 5> heat_colours = {{
    {"h1", "#fec44f", "#662506"},
    {"h2", "#ec7014", "#993404"},
    {"h3", "#cc4c02", "#cc4c02"},
    {"h4", "#993404", "#ec7014"},
    {"h5", "#662506", "#fec44f"},
}};

// Paired with heat_colours by index: t2 is the text on h2, at a contrast of at least 4.5 to 1 in
// the tests. In light mode the cells darken, so the text turns white from t3 on; in dark mode the
// scale runs the other way, so it is white up to t3 and dark from t4. The middle cell is #cc4c02
// in both modes, hence white text in both. A change to a fill needs its text checked again.
const std::array<page_colour, 5> heat_text_colours = {{
    {"t1", "#1c1e21", "#ffffff"},
    {"t2", "#1c1e21", "#ffffff"},
    {"t3", "#ffffff", "#ffffff"},
    {"t4", "#ffffff", "#16181b"},
    {"t5", "#ffffff", "#16181b"},
}};

// bg stays first: the tests look for --bg:#ffffff directly after the color-scheme of the print
// block. The other tables are measured against it, so a new bg can break the contrast of the
// series and the order of the heat scale, whose steps count from the background.
const std::array<page_colour, 6> text_colours = {{
    {"bg", "#ffffff", "#16181b"},
    {"fg", "#1c1e21", "#e4e6e9"},
    {"muted", "#5b6169", "#a3a9b1"},
    {"link", "#1a5fb4", "#8ab4f8"},
    {"line", "#d5d9de", "#3a3f46"},
    {"head", "#eef1f4", "#23272d"},
}};

namespace {

// Everything but the colours, which come before it. The charts'
// patterns (p0 to p9, defined once in the page) carry the same colours.
// A section out of view is neither styled nor laid out until it is
// scrolled near (a busy week's page is mostly its tables), but printed
// whole.
constexpr const char rules[] = R"(*{box-sizing:border-box}
body{margin:0 auto;max-width:80rem;padding:1rem;background:var(--bg);color:var(--fg);
font:16px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
h1{font-size:1.5rem;margin:.2rem 0}
h2{font-size:1.25rem;margin:2rem 0 .5rem;padding-bottom:.25rem;border-bottom:1px solid var(--line)}
h3{font-size:1.05rem;margin:1.25rem 0 .5rem}
p{margin:.25rem 0}
.ident,.period,.note{color:var(--muted)}
.note{margin:.5rem 0}
main>.note{margin:1.5rem 0;font-size:1.1rem}
main>section{content-visibility:auto;contain-intrinsic-size:auto 1500px}
a,summary{color:var(--link)}
summary{cursor:pointer;margin:.25rem 0}
nav ul{list-style:none;margin:1rem 0;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
.scroll{overflow-x:auto;max-width:100%}
.scroll.long{max-height:80vh;overflow:auto}
table{border-collapse:collapse;font-variant-numeric:tabular-nums;margin:.25rem 0}
caption{text-align:left;font-weight:600;padding:.25rem 0;max-width:calc(100vw - 2rem)}
th,td{padding:.2rem .6rem;border-bottom:1px solid var(--line);text-align:right;white-space:nowrap}
th:first-child,td:first-child{text-align:left}
thead th{background:var(--head);white-space:normal;vertical-align:bottom;position:sticky;top:0;z-index:1}
tbody th,tfoot th{font-weight:normal;white-space:normal;position:sticky;left:0;background:var(--bg)}
tfoot th,tfoot td{font-weight:600;border-top:2px solid var(--line)}
td:last-child{white-space:normal}
th button{font:inherit;font-weight:bold;color:inherit;background:none;border:0;padding:0;
cursor:pointer;text-align:inherit}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
tr{break-inside:avoid}.rows tr{break-inside:auto}
.rows th,.rows td{white-space:pre;text-align:left;font-family:ui-monospace,monospace;
font-size:.9rem;tab-size:var(--t);position:static}
.filter input{font:inherit;margin-left:.5rem;max-width:12rem}
.summary{list-style:none;padding:0;margin:.5rem 0;display:grid;gap:.5rem;
grid-template-columns:repeat(auto-fill,minmax(9.5rem,1fr))}
.summary li{border:1px solid var(--line);border-radius:.4rem;padding:.3rem .6rem}
.summary span{display:block;font-size:.8rem;color:var(--muted)}
.charts{display:grid;grid-template-columns:repeat(auto-fit,minmax(min(100%,28rem),1fr));gap:1.5rem}
.charts .full{grid-column:1/-1}
figure{margin:0;min-width:0}
figcaption{font-weight:600;margin-bottom:.25rem}
.chart svg{display:block;width:100%;height:auto;max-width:30rem}
.chart.wide svg{max-width:64rem}
.chart.narrow{display:none}
@media (max-width:40rem){.chart.wide{display:none}.chart.narrow{display:block}}
svg.defs{position:absolute;width:0;height:0;overflow:hidden}
svg text{font-size:12px;fill:currentColor}
svg .l{text-anchor:end}
svg .m{text-anchor:middle}
svg .v{font-size:11px}
svg .ax{stroke:var(--muted);stroke-width:1}
svg .mk{stroke:var(--bg);stroke-width:1.5;fill:none}
svg .dot{fill:var(--bg)}
.legend{list-style:none;margin:.25rem 0 0;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem;
font-size:.9rem}
.legend svg{display:inline-block;width:1em;height:1em;vertical-align:-.15em}
.s0{fill:var(--s0)}.s1{fill:var(--s1)}.s2{fill:var(--s2)}.s3{fill:var(--s3)}.s4{fill:var(--s4)}
.s5{fill:var(--s5)}.s6{fill:var(--s6)}.s7{fill:var(--s7)}.s8{fill:var(--s8)}.s9{fill:var(--s9)}
.f0{fill:url(#p0)}.f1{fill:url(#p1)}.f2{fill:url(#p2)}.f3{fill:url(#p3)}.f4{fill:url(#p4)}
.f5{fill:url(#p5)}.f6{fill:url(#p6)}.f7{fill:url(#p7)}.f8{fill:url(#p8)}.f9{fill:url(#p9)}
.h0{fill:var(--bg);stroke:var(--line)}
.h1{fill:var(--h1)}.h2{fill:var(--h2)}.h3{fill:var(--h3)}.h4{fill:var(--h4)}.h5{fill:var(--h5)}
.t1 text{fill:var(--t1)}.t2 text{fill:var(--t2)}.t3 text{fill:var(--t3)}.t4 text{fill:var(--t4)}
.t5 text{fill:var(--t5)}
table[id^=t-diario] th,table[id^=t-diario] td{padding:.2rem .35rem}
.heat text{text-anchor:middle}.heat .l,.heat .l text{text-anchor:end}.heat .v text,.heat .s{font-size:11px}
.station td,.station th{min-width:4rem}
@media print{
@page{size:A4;margin:10mm}
body{max-width:none;padding:0;font-size:7.5pt;line-height:1.2}
main>section{content-visibility:visible}
h1{font-size:13pt}h2{font-size:11pt;margin:.8rem 0 .3rem}h3{font-size:9pt;margin:.5rem 0 .2rem}
nav,.filter,details.more>summary{display:none}
details::details-content{content-visibility:visible;display:block}
.scroll,.scroll.long{overflow:visible;max-height:none}
th,td{padding:0 .25rem}
thead th,tbody th,tfoot th{position:static}
tfoot{display:table-row-group}
th button{display:contents}
.rows{columns:calc(var(--t)*var(--n)*1ch + 2ch);column-gap:2ch;column-fill:auto;font-family:ui-monospace,monospace}
.rows th,.rows td{font-size:7pt}
.summary{gap:.2rem;grid-template-columns:repeat(auto-fill,minmax(8rem,1fr))}
.summary li{padding:0 .3rem}
.chart.wide{display:block}.chart.narrow{display:none}
.chart svg{max-width:24rem}
.chart.wide svg{max-width:none}
figure,tr,.summary li{break-inside:avoid}
h2,h3,caption{break-after:avoid}
*{print-color-adjust:exact;-webkit-print-color-adjust:exact}}
)";

// Appends one mode's palette as bare declarations, such as --bg:#ffffff;--fg:#1c1e21, without
// braces and without a closing semicolon, so the caller must have opened a :root block and must
// close it. Both modes get the same set of names, so no light value is left standing in the dark
// block.
void add_colours(std::string& sheet, bool dark) {
  // The tables differ in length and so in type; a pointer and a count let one loop walk them all.
  // The pointers own nothing and refer to the constants above.
  struct list {
    const page_colour* colours;
    std::size_t count;
  };
  // The order here is the order in the sheet, with the text colours first so that bg leads. A
  // table left out would leave its var() references in the rules without a value.
  const list lists[] = {{text_colours.data(), text_colours.size()},
                        {series_colours.data(), series_colours.size()},
                        {heat_colours.data(), heat_colours.size()},
                        {heat_text_colours.data(), heat_text_colours.size()}};
  // Kept outside both loops so that the separator also falls between tables: the last text colour
  // and s0 become --head:#eef1f4;--s0:#5e5e5e. Reset for each table, it would run the two
  // declarations together.
  bool first = true;
  for (const list& colours : lists) {
    for (std::size_t i = 0; i < colours.count; ++i) {
      if (!first) sheet += ';';
      first = false;
      sheet += "--";
      sheet += colours.colours[i].name;
      sheet += ':';
      sheet += dark ? colours.colours[i].dark : colours.colours[i].light;
    }
  }
}

std::string build_style_sheet() {
  // The light values stand outside any media query, so they are the default. Declaring both
  // schemes lets the browser's own parts, such as inputs and scroll bars, follow the reader's
  // mode. The semicolon at the end is needed because add_colours puts none before its first
  // declaration.
  std::string sheet = "\n:root{color-scheme:light dark;";
  add_colours(sheet, false);
  // Closes the light block and opens the dark one. Both use :root, with equal weight, so the dark
  // values win only by coming later; two braces then close it, one for :root and one for the
  // query.
  sheet += "}\n@media (prefers-color-scheme:dark){\n:root{";
  add_colours(sheet, true);
  sheet += "}}\n";
  sheet += rules;
  // Paper is white whatever the screen's mode.
  sheet += "@media print{:root{color-scheme:light;";
  // A browser in dark mode may still match the dark query when it prints, so these light values
  // must come after that block to win. Placed before it, they would be overridden and the page
  // printed dark.
  add_colours(sheet, false);
  sheet += "}}\n";
  return sheet;
}

}  // namespace

// Every call returns the same string, which lives until the program ends, so a caller may keep the
// reference. The static local is built on the first call, and the language makes that safe when
// several threads arrive at once.
const std::string& page_style_sheet() {
  static const std::string sheet = build_style_sheet();
  return sheet;
}

// In a raw string the backslashes reach the browser as written, but a closing parenthesis followed
// by a double quote would end it. Sorting and filtering call expand() first, or the compact rows
// would be missed; it removes the details element, so a second call does nothing. Its heads'
// classes b and d mark the exact bytes and seconds to format again. A cell's title goes before its
// text as sort key: 1536 bytes show as 1,5 KB but sort by 1.536 byte, read as 1536, and 1:02:05
// sorts as 3725. Equal keys keep their present order in both directions.
const char page_script[] = R"((function () {
  "use strict";
  // A cell's number: a count or byte count (1.234.567 byte), a number with
  // decimals (9,25) or a duration (1:02:05); any other text sorts as text,
  // after the numbers.
  var exact = /^-?\d{1,3}(\.\d{3})*(,\d+)?( byte)?$/, clock = /^(\d+):(\d\d):(\d\d)$/;
  function key(cell) {
    var text = cell.title || cell.textContent, time = clock.exec(text);
    if (exact.test(text)) return Number(text.replace(/[. a-z]/g, "").replace(",", "."));
    return time ? time[1] * 3600 + time[2] * 60 + Number(time[3]) : text;
  }
  function grouped(n) {
    return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  }
  // As the page writes a byte count: its unit in steps of 1024, the exact
  // count in the title.
  function bytesCell(n) {
    if (n < 1024 && n > -1024) return "<td>" + grouped(n) + " byte";
    var v = n / 1024, u = 0;
    while (u < 3 && Math.abs(v) >= 1023.95) { v /= 1024; u++; }
    var t = Math.round(Math.abs(v) * 10);
    return "<td title=\"" + grouped(n) + " byte\">" + (v < 0 ? "-" : "") +
      grouped(Math.floor(t / 10)) + "," + (t % 10) + " " + ["KB", "MB", "GB", "TB"][u];
  }
  function durationCell(n) {
    var m = Math.floor(n / 60) % 60, s = n % 60;
    return "<td>" + Math.floor(n / 3600) + ":" + (m < 10 ? "0" : "") + m + ":" + (s < 10 ? "0" : "") + s;
  }
  function escaped(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
  }
  // The rows behind the click of a long table, written compactly (the
  // cells of a row in one, apart by tabs), become rows of the table itself.
  function expand(table) {
    var more = document.querySelector("details.more[data-rows=\"" + table.id + "\"]");
    if (!more) return;
    var heads = table.tHead.rows[0].cells, kinds = [];
    for (var h = 0; h < heads.length; h++) kinds.push(heads[h].className);
    var lines = more.querySelector("td").textContent.split("\n"), html = [];
    for (var r = 0; r < lines.length; r++) {
      if (lines[r] === "") continue;
      var cells = lines[r].split("\t"), row = "<tr><th scope=\"row\">" + escaped(cells[0]);
      for (var c = 1; c < cells.length; c++) {
        var n = Number(cells[c].replace(/\./g, ""));
        row += kinds[c] === "b" ? bytesCell(n) : kinds[c] === "d" ? durationCell(n) :
          "<td>" + escaped(cells[c]);
      }
      html.push(row);
    }
    table.tBodies[0].insertAdjacentHTML("beforeend", html.join(""));
    more.parentNode.removeChild(more);
  }
  function sortBy(table, column, header) {
    expand(table);
    var ascending = header.getAttribute("aria-sort") !== "ascending";
    var heads = table.tHead.rows[0].cells;
    for (var h = 0; h < heads.length; h++) heads[h].removeAttribute("aria-sort");
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    var body = table.tBodies[0];
    var rows = Array.prototype.slice.call(body.rows);
    var keys = rows.map(function (row) { return key(row.cells[column]); });
    var order = rows.map(function (row, i) { return i; });
    order.sort(function (a, b) {
      var x = keys[a], y = keys[b], c;
      if (typeof x === typeof y) c = x < y ? -1 : x > y ? 1 : 0;
      else c = typeof x === "number" ? -1 : 1;
      return (ascending ? c : -c) || a - b;
    });
    var rest = document.createDocumentFragment();
    order.forEach(function (i) { rest.appendChild(rows[i]); });
    body.appendChild(rest);
  }
  function filter(table, text) {
    expand(table);
    var wanted = text.trim().toUpperCase(), rows = table.tBodies[0].rows;
    for (var r = 0; r < rows.length; r++) {
      rows[r].hidden = wanted !== "" &&
        rows[r].cells[0].textContent.toUpperCase().indexOf(wanted) < 0;
    }
  }
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    Array.prototype.forEach.call(table.tHead.rows[0].cells, function (header, column) {
      var button = document.createElement("button");
      button.type = "button";
      button.textContent = header.textContent;
      header.textContent = "";
      header.appendChild(button);
      button.addEventListener("click", function () { sortBy(table, column, header); });
    });
    if (table.classList.contains("calls")) {
      var box = document.createElement("p"), label = document.createElement("label");
      var input = document.createElement("input");
      box.className = "filter";
      input.type = "search";
      label.textContent = "Cerca un nominativo";
      label.appendChild(input);
      box.appendChild(label);
      table.parentNode.parentNode.insertBefore(box, table.parentNode);
      input.addEventListener("input", function () { filter(table, input.value); });
    }
  });
  Array.prototype.forEach.call(document.querySelectorAll("details.more"), function (more) {
    more.addEventListener("toggle", function () {
      var table = document.getElementById(more.getAttribute("data-rows"));
      if (more.open && table) expand(table);
    });
  });
})();
)";

}  // namespace morvek
