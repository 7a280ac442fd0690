// A console for tests that writes down everything it is asked to show, in
// order: texts as they are, the rest as marks in angle brackets.
#pragma once

#include <string>

#include "console/console.h"

namespace morvek {

class test_console final : public console {
 public:
  void print(std::string_view text) override { transcript.append(text); }
  void print_cp437(std::string_view text) override {
    transcript += "<cp437>";
    transcript.append(text);
  }
  void clear_screen() override { transcript += "<clear>"; }
  void move_to(int row, int column) override {
    transcript += "<" + std::to_string(row) + "," + std::to_string(column) + ">";
  }
  void set_colour(int attribute) override {
    transcript += "<colour " + std::to_string(attribute) + ">";
  }
  void print_coloured(std::string_view text) override {
    transcript += "{";
    transcript.append(text);
    transcript += "}";
  }
  void show_line_count(int64_t lines) override {
    ++counts_shown;
    last_count = lines;
  }
  void end_of_pass() override { transcript += "<end of pass>"; }

  std::string transcript;
  int counts_shown = 0;
  int64_t last_count = 0;
};

}  // namespace morvek
