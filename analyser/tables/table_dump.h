// Text pictures of the statistics tables, for the tests: one line per
// record, callsigns and keys in brackets so that their blanks show, and only
// the counters that are not 0.
#pragma once

#include <cstdint>
#include <string>

#include "state.h"

namespace morvek {

inline void dump_field(std::string& out, const char* name, int64_t value) {
  if (value != 0) out += " " + std::string(name) + "=" + std::to_string(value);
}

inline std::string dump_user(const user_record& r) {
  std::string out = "[" + r.callsign + "] " + std::to_string(r.port) + ":";
  dump_field(out, "connections", r.connections);
  dump_field(out, "sent_count", r.sent_count);
  dump_field(out, "received_count", r.received_count);
  dump_field(out, "received_bytes", r.received_bytes);
  dump_field(out, "sent_bytes", r.sent_bytes);
  dump_field(out, "duplicates", r.duplicates);
  dump_field(out, "rejected", r.rejected);
  dump_field(out, "held", r.held);
  dump_field(out, "written_count", r.written_count);
  dump_field(out, "read_count", r.read_count);
  dump_field(out, "killed_count", r.killed_count);
  dump_field(out, "written_bytes", r.written_bytes);
  dump_field(out, "yapp_uploads", r.yapp_uploads);
  dump_field(out, "yapp_downloads", r.yapp_downloads);
  dump_field(out, "acks", r.acks);
  dump_field(out, "bulletins", r.bulletins);
  dump_field(out, "privates", r.privates);
  dump_field(out, "last_connect", r.last_connect);
  dump_field(out, "connect_minutes", r.connect_minutes);
  return out;
}

// Every list in its order, each section under its name.
inline std::string dump_tables(const statistics_tables& t) {
  std::string out = "user_list\n";
  for (const user_record& r : t.user_list) out += "  " + dump_user(r) + "\n";
  out += "over_limit_calls\n";
  for (const std::string& slot : t.over_limit_calls)
    if (!slot.empty()) out += "  [" + slot + "]\n";
  out += "download_list\n";
  for (const download_record& r : t.download_list)
    out += "  [" + r.callsign + "] [" + r.file_name + "] " + std::to_string(r.downloads) + "\n";
  out += "file_list\n";
  for (const file_record& r : t.file_list)
    out += "  [" + r.file_name + "] " + std::to_string(r.downloads) + "\n";
  out += "pg_list " + std::to_string(t.pg_count) + "\n";
  for (const pg_record& r : t.pg_list)
    out += "  [" + r.program + "] " + std::to_string(r.uses) + "\n";
  return out;
}

}  // namespace morvek
