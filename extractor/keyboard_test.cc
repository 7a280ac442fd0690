#include "keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zentravo {
namespace {

// What one key after another gives for bytes read from a terminal.
TEST(KeyQueue, EscIsTheEscByteAlone) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<bool> keys;  // take_escape() until the queue is empty
  } cases[] = {
      {"Esc", "\x1b", {true}},
      {"letters then Esc", "ab\x1b", {false, false, true}},
      {"Esc twice", "\x1b\x1b", {true, true}},
      {"arrow up", "\x1b[A", {false}},
      {"F5 and Esc", "\x1b[15~\x1b", {false, true}},
      {"F1", "\x1bOP", {false}},
      {"Alt-x then Esc", "\x1bx\x1b", {false, true}},
      {"Enter", "\r", {false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    key_queue queue;
    queue.add(c.bytes.data(), c.bytes.size());
    std::vector<bool> keys;
    while (!queue.empty()) keys.push_back(queue.take_escape());
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(queue.take_escape());
  }
}

}  // namespace
}  // namespace zentravo
