// STATIS.DAT records, through the whole extractor run.
//
// The input is the file; its length also picks the time zone (so that the
// conversions of the listing meet zones with summer time, half-hour
// offsets and a skipped day). The target checks that
// - a reader with a small buffer gives the same records as one with a
//   large one, and as many as the file holds whole records of its layout;
// - both readers choose the channel bytes as byte 6 of the records says:
//   separate for 18-byte records, and for 14-byte records whose byte 6 is
//   below 0x20 in every record and not zero in one; packed otherwise;
// - the listing's own conversion of times equals the zone's, everywhere;
// - the run in total mode and the run for the month of the first record
//   end with exit code 0, their messages, and a file of exactly the title,
//   the heading, one entry per record of the period in file order,
//   wherever the record stands in the file (each what snprintf makes of
//   the record with the entry format), the row breaks, and the count.
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "connection_record.h"
#include "connection_table.h"
#include "extractor_run.h"
#include "fuzz_check.h"
#include "keyboard.h"
#include "local_time.h"
#include "options.h"
#include "record_reader.h"

namespace {

using namespace zentravo;

const char* const zones[] = {"UTC",           "Europe/Rome",        "America/New_York",
                             "Asia/Kathmandu", "Australia/Lord_Howe", "Pacific/Apia",
                             "America/St_Johns", "Europe/Moscow"};

const time_zone& zone_for(std::size_t size) {
  static int current = -1;
  static std::unique_ptr<system_time_zone> zone;
  const int wanted = static_cast<int>(size % (sizeof zones / sizeof zones[0]));
  if (wanted != current) {
    setenv("TZ", zones[wanted], 1);
    tzset();
    zone = std::make_unique<system_time_zone>();
    current = wanted;
  }
  return *zone;
}

std::string scratch_directory() {
  static std::string directory = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") +
                          "/fuzz_statis.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) std::abort();
    return std::string(name.data());
  }();
  return directory;
}

std::vector<connection_record> read_all(int fd, std::size_t buffer, channel_bytes& fields) {
  if (::lseek(fd, 0, SEEK_SET) != 0) std::abort();
  record_reader reader(fd, buffer);
  std::vector<connection_record> records;
  connection_record record;
  while (reader.next(record)) records.push_back(record);
  FUZZ_CHECK(!reader.failed(), "read error");
  fields = reader.fields();
  return records;
}

// What bytes 6 and 7 hold, from the bytes of the file alone.
channel_bytes reference_fields(const uint8_t* data, std::size_t size, record_layout layout) {
  if (layout == record_layout::time64) return channel_bytes::separate;
  bool all_below_0x20 = true, one_not_zero = false;
  for (std::size_t at = 6; at + 8 <= size; at += 14) {
    if (data[at] >= 0x20) all_below_0x20 = false;
    if (data[at] != 0) one_not_zero = true;
  }
  return all_below_0x20 && one_not_zero ? channel_bytes::separate : channel_bytes::packed;
}

bool same(const connection_record& a, const connection_record& b) {
  return std::memcmp(a.callsign, b.callsign, 7) == 0 && a.channel_port == b.channel_port &&
         a.connect_time == b.connect_time && a.duration == b.duration;
}

bool listed(const time_zone& zone, int64_t t, local_fields& out) {
  return zone.to_local(t, out) && out.year >= 0 && out.year <= 9999;
}

// The time of disconnection; none past the 64-bit range.
bool disconnection(const connection_record& r, int64_t& out) {
  return !__builtin_add_overflow(r.connect_time, int64_t{r.duration}, &out);
}

// The entry as the entry format makes it, from the zone's conversions.
std::string reference_entry(const connection_record& r, channel_bytes fields,
                            const time_zone& zone) {
  char call[8] = {};
  std::memcpy(call, r.callsign, 7);
  local_fields on{}, off{};
  if (!listed(zone, r.connect_time, on)) on = local_fields{};
  int64_t off_time = 0;
  if (!disconnection(r, off_time) || !listed(zone, off_time, off)) off = local_fields{};
  const bool separate = fields == channel_bytes::separate;
  const int channel = separate ? r.channel_port + 1 : (r.channel_port >> 5) + 1;
  const int port = separate ? static_cast<uint8_t>(r.callsign[6]) + 1 : r.channel_port & 0x1F;
  char text[64];
  std::snprintf(text, sizeof text, " %6.6s  %02d %02d %02d/%02d/%04d %02d:%02d  %02d:%02d", call,
                channel, port, on.day, on.month, on.year, on.hour, on.minute, off.hour,
                off.minute);
  return text;
}

class captured_console : public console {
 public:
  void print(std::string_view text) override { text_.append(text); }
  std::string text_;
};

class fixed_clock : public edge::clock_source {
 public:
  int64_t now() const override { return 1766390400; }
};

std::string listing(const std::string& title, int columns,
                    const std::vector<const connection_record*>& entries, channel_bytes fields,
                    const time_zone& zone) {
  std::string out = title;
  for (int i = 0; i < columns; ++i) out += "  Call   Ch Pt  Connesso   Ora   Disc.  ";
  out += '\n';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out += reference_entry(*entries[i], fields, zone);
    out += (i + 1) % columns == 0 ? "\n" : " \xB3";
  }
  out += "\n\n" + std::to_string(entries.size()) + " Connessioni.\n";
  return out;
}

void check_run(const std::vector<std::string>& args, const std::string& expected_file,
               std::size_t listed_count, const time_zone& zone) {
  const std::string directory = scratch_directory();
  captured_console screen;
  fixed_clock clock;
  extractor_platform platform{screen, clock, zone,
                              [] { return std::unique_ptr<keyboard>(new no_keyboard()); },
                              directory};
  const int code = run_extractor(args, platform);
  FUZZ_CHECK(code == 0, "exit code %d: %s", code, fuzzing::visible(screen.text_).c_str());
  std::ifstream in(directory + "/STATIS.LOG", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (written != expected_file) {
    std::size_t at = 0;
    while (at < written.size() && at < expected_file.size() && written[at] == expected_file[at]) ++at;
    FUZZ_CHECK(false, "STATIS.LOG differs at offset %zu of %zu: '%s' instead of '%s'", at,
               expected_file.size(), fuzzing::visible(written.substr(at, 60)).c_str(),
               fuzzing::visible(expected_file.substr(at, 60)).c_str());
  }
  const std::string tail = "\nLog analizzato, " + std::to_string(listed_count) +
                           " Connessioni trovate.\nFatto.\n  Le connessioni sono state salvate "
                           "nel file STATIS.LOG\n";
  FUZZ_CHECK(screen.text_.size() >= tail.size() &&
                 screen.text_.compare(screen.text_.size() - tail.size(), tail.size(), tail) == 0,
             "messages end '%s'", fuzzing::visible(screen.text_).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const time_zone& zone = zone_for(size);
  const std::string directory = scratch_directory();
  {
    std::ofstream out(directory + "/STATIS.DAT", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::abort();
  }

  static int fd = memfd_create("statis", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 ||
      ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  channel_bytes fields, small_fields;
  const std::vector<connection_record> records = read_all(fd, 1 << 16, fields);
  const std::vector<connection_record> small = read_all(fd, 18 + size % 23, small_fields);
  const record_layout layout = choose_layout(data, size);
  const channel_bytes expected_fields = reference_fields(data, size, layout);
  FUZZ_CHECK(fields == expected_fields && small_fields == expected_fields,
             "channel bytes %d and %d with a small buffer, expected %d", static_cast<int>(fields),
             static_cast<int>(small_fields), static_cast<int>(expected_fields));
  FUZZ_CHECK(records.size() == size / record_size(layout), "%zu records from %zu bytes",
             records.size(), size);
  FUZZ_CHECK(small.size() == records.size(), "a small buffer reads %zu records of %zu",
             small.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    FUZZ_CHECK(same(records[i], small[i]), "record %zu differs with a small buffer", i);

  // The listing's conversion is the zone's.
  local_time_cache cache(zone);
  for (const connection_record& r : records) {
    int64_t off_time = 0;
    if (!disconnection(r, off_time)) off_time = r.connect_time;
    for (int64_t t : {r.connect_time, off_time}) {
      local_fields fast{}, slow{};
      const bool fast_ok = cache.convert(t, fast);
      const bool slow_ok = listed(zone, t, slow);
      FUZZ_CHECK(fast_ok == slow_ok, "time %lld: listed %d, the zone says %d",
                 static_cast<long long>(t), fast_ok, slow_ok);
      if (fast_ok)
        FUZZ_CHECK(fast.year == slow.year && fast.month == slow.month && fast.day == slow.day &&
                       fast.hour == slow.hour && fast.minute == slow.minute &&
                       fast.second == slow.second,
                   "time %lld in %s: %d-%d-%d %d:%d:%d, the zone says %d-%d-%d %d:%d:%d",
                   static_cast<long long>(t), zones[size % 8], fast.year, fast.month, fast.day,
                   fast.hour, fast.minute, fast.second, slow.year, slow.month, slow.day, slow.hour,
                   slow.minute, slow.second);
    }
  }

  const int columns = 1 + static_cast<int>(size % 9);
  std::vector<const connection_record*> all;
  for (const connection_record& r : records) all.push_back(&r);
  check_run({"/T", "/C" + std::to_string(columns)},
            listing("Analisi totale log\n", columns, all, fields, zone), all.size(), zone);

  // The month of the first record: every record of the month, in file
  // order, whatever stands before or after it.
  local_fields first;
  if (records.empty() || !listed(zone, records[0].connect_time, first) || first.year > 32767)
    return 0;
  int64_t start = 0, end = 0;
  const int next_month = first.month == 12 ? 1 : first.month + 1;
  if (!zone.local_midnight(first.year, first.month, 1, start) ||
      !zone.local_midnight(first.month == 12 ? first.year + 1 : first.year, next_month, 1, end))
    return 0;
  std::vector<const connection_record*> month;
  for (const connection_record& r : records)
    if (r.connect_time >= start && r.connect_time < end) month.push_back(&r);
  check_run({"/M" + std::to_string(first.month), "/Y" + std::to_string(first.year),
             "/C" + std::to_string(columns)},
            listing("Analisi log del " + std::to_string(first.month) + "/" +
                        std::to_string(first.year) + "\n",
                        columns, month, fields, zone),
            month.size(), zone);
  return 0;
}
