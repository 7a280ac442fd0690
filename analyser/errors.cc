/*
 * Builds the texts of a failed run: the message for standard output, and the single line for
 * standard error made from a fatal_error.
 */
#include "errors.h"

#include "edge/text_format.h"

namespace morvek {

using edge::strprintf;

std::string write_error_message(const std::string& path) {
  return strprintf("\nErrore nella scrittura del file %s\n\x07", path.c_str());
}

std::string failure_line(const fatal_error& failure) {
  if (failure.is_usage()) return {};
  std::string text = failure.detail();
  if (text.empty()) {
    // The message's lines joined, without the bell.
    for (char c : std::string(failure.what())) {
      if (c == '\a') continue;
      // A line end becomes one blank, and none at the start, so "\nErrore nella scrittura del file
      // X\n" ends up without outer blanks once the loop below has trimmed the last one.
      if (c == '\n') {
        if (!text.empty() && text.back() != ' ') text += ' ';
        continue;
      }
      text += c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  return "morvek: " + text + "\n";
}

}  // namespace morvek
