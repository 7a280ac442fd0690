/*
 * Provides two consoles over a stdio stream, and make_stdout_console() picks one: plain text where
 * escape sequences are not taken, ANSI control of cursor and colour where they are. Both hold back
 * the line count instead of showing every value. The ANSI console also holds back cursor moves;
 * its printing methods call prepare(), which settles the count and then the move, before write()
 * sends bytes and reports them to position_.
 */
#include "console/stream_console.h"

#include <chrono>
#include <cstdlib>

#include "edge/ascii_case.h"
#include "edge/terminal.h"

namespace morvek {

using edge::appendf;
using edge::ascii_upper;
using edge::stdout_takes_escape_sequences;
using edge::strprintf;

namespace {

// Unicode of the code page 437 bytes 0x80 to 0xFF.
constexpr char32_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are the most needed here, as the table has no code above 0xFFFF. For example 0x2551
// becomes E2 95 91.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool names_utf8(std::string_view value) {
  std::string upper = ascii_upper(value);
  return upper.find("UTF-8") != std::string::npos || upper.find("UTF8") != std::string::npos;
}

// Redraws of the counter are at least this far apart.
constexpr int64_t counter_interval_ms = 100;
// The clock is looked at only every so many counted lines.
constexpr int counter_check_every = 64;

}  // namespace

std::string line_count_text(int64_t lines) {
  return strprintf("Numero linee elaborate %lld ", static_cast<long long>(lines));
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    append_utf8(out, byte < 0x80 ? char32_t(byte) : cp437_high[byte - 0x80]);
  }
  return out;
}

// The first value that is set and not empty decides alone: LC_ALL "C" gives false even when LANG
// names UTF-8.
bool locale_is_utf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  for (const char* value : {lc_all, lc_ctype, lang})
    if (value != nullptr && *value != '\0') return names_utf8(value);
  return false;
}

// plain_console

void plain_console::print(std::string_view text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), out_);
  position_.wrote(text);
}

// A plain stream has no positions, so a move only makes sure that the next text starts on a new
// line.
void plain_console::move_to(int, int) {
  if (!position_.at_line_start()) print("\n");
}

void plain_console::show_line_count(int64_t lines) {
  count_ = lines;
  count_pending_ = true;
}

// Prints the last count once per pass; without a counted line since the previous call it prints
// nothing.
void plain_console::end_of_pass() {
  if (!count_pending_) return;
  count_pending_ = false;
  move_to(10, 1);
  print(line_count_text(count_));
}

void plain_console::flush() { std::fflush(out_); }

// ansi_console

ansi_console::ansi_console(std::FILE* out, bool utf8, std::function<int64_t()> milliseconds)
    : out_(out), utf8_(utf8), milliseconds_(std::move(milliseconds)) {}

// A count still held back is drawn here, so the stream must be open until the console is gone.
ansi_console::~ansi_console() { flush(); }

void ansi_console::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  position_.wrote(text);
}

// Uses write() and not print(): the count is still marked dirty at that point, and print() would
// come back here through prepare() without end.
void ansi_console::draw_count() {
  std::string text = "\x1b[10;1H" + line_count_text(count_);
  write(text);
  std::fflush(out_);
  count_dirty_ = false;
  // The counter stands where the scan placed the cursor for it, and the
  // cursor is now after it, as if the placement had been made.
  if (move_pending_ && row_ == 10 && column_ == 1) move_pending_ = false;
}

// The count goes first because drawing it takes the cursor to row 10; the remembered move then
// puts the cursor where the caller wants its text.
void ansi_console::prepare() {
  if (count_dirty_) draw_count();
  if (move_pending_) {
    write(strprintf("\x1b[%d;%dH", row_, column_));
    move_pending_ = false;
  }
}

void ansi_console::print(std::string_view text) {
  prepare();
  write(text);
}

void ansi_console::print_cp437(std::string_view text) {
  prepare();
  write(utf8_ ? cp437_to_utf8(text) : std::string(text));
}

void ansi_console::clear_screen() {
  prepare();
  write("\x1b[H\x1b[2J");
}

void ansi_console::move_to(int row, int column) {
  // Only remembered: made when something is written there, so that a
  // placement repeated for every line costs nothing.
  row_ = row;
  column_ = column;
  move_pending_ = true;
}

void ansi_console::set_colour(int attribute) { colour_ = attribute; }

void ansi_console::print_coloured(std::string_view text) {
  prepare();
  // A negative colour means that none applies: the text goes out without sequences.
  if (colour_ < 0) {
    write(text);
    return;
  }
  // PC colour order (blue before red) mapped onto ANSI's.
  static constexpr int ansi_of[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  // The leading 0 clears earlier attributes. Attribute 0x9E, for example, has both the bright and
  // the blink bit, text colour 6 and background 1, and gives "0;1;5;33;44".
  std::string start = "\x1b[0";
  if (colour_ & 0x08) start += ";1";
  if (colour_ & 0x80) start += ";5";
  appendf(start, ";3%d;4%dm", ansi_of[colour_ & 7], ansi_of[(colour_ >> 4) & 7]);
  write(start);
  write(text);
  write("\x1b[0m");
}

void ansi_console::show_line_count(int64_t lines) {
  count_ = lines;
  count_dirty_ = true;
  // After a look at the clock the next 63 calls end here, which keeps the cost of a counted line
  // low.
  if (--until_check_ > 0) return;
  until_check_ = counter_check_every;
  int64_t now = milliseconds_();
  // The first look always draws, since there is no earlier drawing to measure from.
  if (!drawn_once_ || now - last_draw_ >= counter_interval_ms) {
    drawn_once_ = true;
    last_draw_ = now;
    draw_count();
  }
}

// Draws the final count, which the interval may have held back.
void ansi_console::end_of_pass() {
  if (count_dirty_) draw_count();
  std::fflush(out_);
}

void ansi_console::flush() {
  if (count_dirty_) draw_count();
  std::fflush(out_);
}

std::unique_ptr<console> make_stdout_console() {
  if (!stdout_takes_escape_sequences()) return std::make_unique<plain_console>(stdout);
  bool utf8 = locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
  return std::make_unique<ansi_console>(stdout, utf8, [] {
    using namespace std::chrono;
    // A steady clock never runs backwards, so setting the system time cannot stall the counter.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  });
}

}  // namespace morvek
