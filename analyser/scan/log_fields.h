// The fields of one decoded log line, and what its codes stand for.
#pragma once

#include <cstdint>
#include <string_view>

namespace morvek {

// The fields of a log line, "%2d%2d%2d%2d%*2s%2d%s%[^\n]".
struct log_fields {
  int32_t month = 0, day = 0, hour = 0, minute = 0;
  int32_t second = -1;  // the skipped field, when it is a number; else -1
  int32_t channel = 0;
  std::string_view code;
  std::string_view rest;  // after the code, the blank that ends it included
  // A message line's class and size as the words of its rest give them
  // (scan/message_line.h: parse_message_words), found on the thread that
  // decodes a block ahead of the scan; message_parsed false when they were
  // not (a line decoded by the scan itself, or of another kind).
  bool message_parsed = false;
  uint8_t message_class = 0;  // ack 1, bulletin 2, private 4
  int32_t message_size = 0;   // 0: none given
};

// The port of a connection or disconnection code's second character:
// '@' is port 0 (the keyboard), 'A' to 'I' ports 1 to 9; -1 for any other.
inline int code_port(char c) { return c >= '@' && c <= 'I' ? c - '@' : -1; }

// What a long code (more than 3 characters, the first 'D') counts: a file
// moved one way or the other, by the kind of the report's totals.
enum class file_transfer { none, download_bin, upload_bin, download_txt, upload_txt,
                           download_modem, upload_modem };
inline file_transfer long_code_transfer(std::string_view code) {
  if (code.size() <= 3 || code[0] != 'D') return file_transfer::none;
  const char third = code[2];
  switch (code[1]) {
    case 'B':
      if (third == 'G') return file_transfer::download_bin;
      if (third == 'P') return file_transfer::upload_bin;
      return file_transfer::none;
    case 'G': return file_transfer::download_txt;
    case 'P': return file_transfer::upload_txt;
    case 'X':
      if (third == '1' || third == 'G') return file_transfer::download_modem;
      if (third == 'P') return file_transfer::upload_modem;
      return file_transfer::none;
    case 'Z': return file_transfer::download_modem;
    default: return file_transfer::none;
  }
}
inline bool is_download(file_transfer transfer) {
  return transfer == file_transfer::download_bin || transfer == file_transfer::download_txt ||
         transfer == file_transfer::download_modem;
}

}  // namespace morvek
