// Writes a STATIS.DAT from a table of records, in the 14-byte layout of the
// DOS, Windows and 32-bit builds of the BBS or the 18-byte layout of its
// 64-bit builds, so that the tests' inputs are readable text.
//
//   make_statis [--layout 14|18] TABLE OUTPUT
//
// TABLE has one record a line: callsign, channel_port, connection time,
// duration in seconds. The callsign is padded with NUL bytes to 7 (\0 and
// \xNN write any byte); channel_port is a number (0x25 in hex) for byte 7;
// the time is YYYY-MM-DDTHH:MM:SSZ in UTC or @seconds. "tail N" adds N
// bytes that make no record. Blank lines and lines starting with # are
// skipped.
//
// After a line "fbb7" the records are written as FBB 7 writes them, and a
// line gives callsign, port, channel, time and duration: the callsign of at
// most 6 bytes fills bytes 0 to 5, the port letter as the log shows it (A,
// B, ...) gives byte 6 (0 for A), the channel as the log numbers it gives
// byte 7 (the channel minus 1). "dos" goes back to the first form.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& message) {
  std::cerr << "make_statis: " << message << "\n";
  std::exit(2);
}

int64_t days_from_civil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

int64_t parse_time(const std::string& text) {
  if (!text.empty() && text[0] == '@') return std::strtoll(text.c_str() + 1, nullptr, 10);
  int y, mo, d, h, mi, s;
  char z;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 ||
      z != 'Z')
    fail("bad time " + text);
  return days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string parse_call(const std::string& text, std::size_t longest) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '0') {
      out += '\0';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  if (out.size() > longest) fail("callsign too long: " + text);
  out.resize(longest, '\0');
  return out;
}

// Bytes 0 to 7 of an FBB 7 record from its callsign, port letter and
// channel as the log shows them.
std::string fbb7_bytes(const std::string& call, const std::string& port, long channel) {
  if (port.size() != 1 || port[0] < 'A' || port[0] > 'Z') fail("bad port letter: " + port);
  if (channel < 0 || channel > 256) fail("bad channel: " + std::to_string(channel));
  std::string out = parse_call(call, 6);
  out += static_cast<char>(port[0] - 'A');
  out += static_cast<char>((channel - 1) & 0xFF);
  return out;
}

void put_le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

int main(int argc, char** argv) {
  int layout = 14;
  int at = 1;
  if (argc > 2 && std::strcmp(argv[1], "--layout") == 0) {
    layout = std::atoi(argv[2]);
    at = 3;
  }
  if (argc - at != 2 || (layout != 14 && layout != 18))
    fail("usage: make_statis [--layout 14|18] TABLE OUTPUT");
  std::ifstream table(argv[at]);
  if (!table) fail(std::string("cannot read ") + argv[at]);

  std::string out, line;
  bool fbb7 = false;
  while (std::getline(table, line)) {
    std::istringstream words(line);
    std::string call, channel_port, port, time;
    long channel = 0, duration;
    if (!(words >> call) || call[0] == '#') continue;
    if (call == "tail") {
      long count;
      if (!(words >> count) || count < 0) fail("bad tail: " + line);
      out.append(static_cast<std::size_t>(count), 'Z');
      continue;
    }
    if (call == "fbb7" || call == "dos") {
      fbb7 = call == "fbb7";
      continue;
    }
    if (fbb7 ? !(words >> port >> channel >> time >> duration)
             : !(words >> channel_port >> time >> duration))
      fail("bad record: " + line);
    const int64_t seconds = parse_time(time);
    if (layout == 14 && (seconds < INT32_MIN || seconds > INT32_MAX))
      fail("time outside 32 bits: " + line);
    if (fbb7) {
      out += fbb7_bytes(call, port, channel);
    } else {
      out += parse_call(call, 7);
      out += static_cast<char>(std::strtol(channel_port.c_str(), nullptr, 0));
    }
    put_le(out, static_cast<uint64_t>(seconds), layout == 18 ? 8 : 4);
    put_le(out, static_cast<uint16_t>(static_cast<int16_t>(duration)), 2);
  }
  std::ofstream file(argv[at + 1], std::ios::binary);
  file << out;
  if (!file.flush()) fail(std::string("cannot write ") + argv[at + 1]);
  return 0;
}
