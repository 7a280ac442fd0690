#include "keyboard.h"

namespace zentravo {

namespace {

constexpr unsigned char escape = 27;

}  // namespace

void key_queue::add(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) bytes_.push_back(static_cast<unsigned char>(bytes[i]));
}

bool key_queue::take_escape() {
  if (bytes_.empty()) return false;
  const unsigned char first = bytes_.front();
  bytes_.pop_front();
  if (first != escape) return false;
  if (bytes_.empty() || bytes_.front() == escape) return true;

  const unsigned char second = bytes_.front();
  bytes_.pop_front();
  if (second == '[') {
    // Control sequence: parameter and intermediate bytes, then one final
    // byte from 0x40 to 0x7E.
    while (!bytes_.empty()) {
      const unsigned char c = bytes_.front();
      bytes_.pop_front();
      if (c >= 0x40 && c <= 0x7E) break;
    }
  } else if (second == 'O' && !bytes_.empty()) {
    bytes_.pop_front();  // F1 to F4 and the keypad: ESC O and one byte
  }
  return false;
}

}  // namespace zentravo
