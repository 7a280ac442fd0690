/*
 * Checks entries and whole tables as exact text. Entries are compared both with what snprintf
 * makes of the same fields and with strings written out by hand; tables are collected in a string
 * through a sink and compared from title to count. A fixed UTC zone behind a real local_time_cache
 * makes the results independent of the host's time zone.
 */
#include "connection_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace zentravo {
namespace {

// UTC keeps the expected times readable; the zone's own conversions are
// tested with the cache.
class FixedUtc : public time_zone {
 public:
  // Turns no time down itself, so the cases that expect 00/00/0000 rely on the cache to refuse
  // years outside 0 to 9999.
  bool to_local(int64_t t, local_fields& out) const override {
    // Rounds down for times before 1970 too: -1 gives day -1 and second 86399, which is 23:59:59
    // of the day before. Plain division would give day 0 and a negative second.
    int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    int64_t second = t - days * 86400, year;
    civil_from_days(days, year, out.month, out.day);
    out.year = static_cast<int>(year);
    out.hour = static_cast<int>(second / 3600);
    out.minute = static_cast<int>(second / 60 % 60);
    out.second = static_cast<int>(second % 60);
    return true;
  }
  bool local_midnight(int, int, int, int64_t&) const override { return false; }
};

class string_sink : public byte_sink {
 public:
  // Appends, since a table arrives in several writes: title and heading, entries, count.
  void write(const char* data, std::size_t size) override { text.append(data, size); }
  std::string text;
};

connection_record record_of(const char* call, uint8_t channel_port, int64_t time,
                            int16_t duration) {
  connection_record r{};
  // At most the seven bytes of the field are copied. A shorter call leaves NULs after it from the
  // r{} above; one of seven characters has no NUL at all.
  std::memcpy(r.callsign, call, std::min<std::size_t>(std::strlen(call), 7));
  r.channel_port = channel_port;
  r.connect_time = time;
  r.duration = duration;
  return r;
}

std::string entry_of(const connection_record& r, channel_bytes form = channel_bytes::packed) {
  FixedUtc zone;
  local_time_cache cache(zone);
  // Exactly the room format_entry asks for. The text has no NUL, so the string is built from the
  // returned length.
  char out[widest_entry];
  return std::string(out, format_entry(r, form, cache, out));
}

// 1998-03-01 00:00:00 UTC.
constexpr int64_t march_1 = 888710400;

// The entry as the C format writes it.
std::string by_format(const char* call, int channel, int port, const local_fields& on,
                      const local_fields& off) {
  char text[64];
  // The precision in %6.6s stops the read after six characters, so a callsign field without a NUL
  // can be passed directly.
  std::snprintf(text, sizeof text, " %6.6s  %02d %02d %02d/%02d/%04d %02d:%02d  %02d:%02d", call,
                channel, port, on.day, on.month, on.year, on.hour, on.minute, off.hour,
                off.minute);
  return text;
}

TEST(FormatEntry, AgreesWithTheFormat) {
  // The fixed-position writer against the C format itself, in both forms of
  // the channel bytes, over every value of byte 7, callsigns of every length
  // and NUL position (byte 6 among them, the port of FBB 7's records), and
  // the edges of every date and time field.
  const char calls[][8] = {"",        "Q",         "QA4R",           "QA1ABC",
                           "QA1ABCD", "QB3Q\0XY", "\x25\xE3\xB3\xFF", "QA1ABC\xFF",
                           "QA1ABC\x1F"};
  // Durations reach about 4.5 hours either way, so the first and last days
  // of the years 0 and 9999 stay inside those years.
  const int64_t times[] = {march_1,       march_1 + 86399,        946684799,  -2208988800,
                           -62167219200 + 20000, 253402300799 - 20000, 951782400,  2147483647,
                           4102444800 + 59};
  FixedUtc zone;
  for (int byte = 0; byte < 256; ++byte) {
    for (std::size_t c = 0; c < sizeof calls / sizeof calls[0]; ++c) {
      // There are nine callsigns and nine times, so for each byte value the nine callsigns take
      // nine different times, and the pairing shifts by one with the next byte.
      const int64_t time = times[(byte + c) % (sizeof times / sizeof times[0])];
      // Durations run from -16000 to 255 * 131 - 16000 = 17405, within int16_t and less than the
      // 20000 seconds kept from the ends of the year range.
      connection_record r = record_of("", static_cast<uint8_t>(byte), time,
                                      static_cast<int16_t>(byte * 131 - 16000));
      // Copies the raw seven bytes, because record_of stops at the first NUL and would drop the
      // "XY" behind it in "QB3Q\0XY".
      std::memcpy(r.callsign, calls[c], 7);
      local_fields on, off;
      zone.to_local(time, on);
      zone.to_local(time + r.duration, off);
      ASSERT_EQ(entry_of(r), by_format(r.callsign, (r.channel_port >> 5) + 1,
                                       r.channel_port & 0x1F, on, off))
          << byte << " " << c;
      // The same record read the other way. Byte 7 from 99 up gives a channel of three digits, so
      // the longer entries are compared too.
      ASSERT_EQ(entry_of(r, channel_bytes::separate),
                by_format(r.callsign, r.channel_port + 1,
                          static_cast<unsigned char>(calls[c][6]) + 1, on, off))
          << byte << " " << c;
    }
  }
}

// Expected texts are spelled out, so an error shared by the writer and by_format would still show.
// The two times fail separately: a connection at 23:59 on 31/12/9999 lasting 120 seconds keeps its
// date, while its end, 00:01 in year 10000, shows as 00:00. At INT64_MAX the connection time is
// refused and adding the duration would overflow, so both show zeros.
TEST(FormatEntry, Fields) {
  struct {
    const char* name;
    connection_record record;
    const char* entry;
  } cases[] = {
      {"four-character call", record_of("QA4R", 0x00, march_1 + 36000, 600),
       "   QA4R  01 00 01/03/1998 10:00  10:10"},
      {"seventh byte not read", record_of("QA1ABCD", 0x01, march_1, 0),
       " QA1ABC  01 01 01/03/1998 00:00  00:00"},
      {"channel 2 port 5", record_of("QA1ABC", 0x25, march_1, 0),
       " QA1ABC  02 05 01/03/1998 00:00  00:00"},
      {"channel 8 port 3", record_of("QA1ABC", 0xE3, march_1, 0),
       " QA1ABC  08 03 01/03/1998 00:00  00:00"},
      {"past midnight", record_of("QA1ABC", 0x01, march_1 - 600, 1800),
       " QA1ABC  01 01 28/02/1998 23:50  00:20"},
      {"negative duration", record_of("QA1ABC", 0x01, march_1, -60),
       " QA1ABC  01 01 01/03/1998 00:00  23:59"},
      {"after 2038", record_of("QA1ABC", 0x01, 4102444800 + 3600, 90),
       " QA1ABC  01 01 01/01/2100 01:00  01:01"},
      {"beyond year 9999", record_of("QA1ABC", 0x01, 253402300800, 0),
       " QA1ABC  01 01 00/00/0000 00:00  00:00"},
      {"disconnection beyond 9999", record_of("QA1ABC", 0x01, 253402300799 - 59, 120),
       " QA1ABC  01 01 31/12/9999 23:59  00:00"},
      {"no room for the duration", record_of("QA1ABC", 0x01, INT64_MAX, 1),
       " QA1ABC  01 01 00/00/0000 00:00  00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(entry_of(c.record), c.entry) << c.name;
}

// Runs a whole table in the order begin, add, finish. Entry i starts i minutes after midnight and
// lasts one minute, so each has its own text and a lost or swapped entry shows.
std::string table_of(int16_t columns, int16_t month, int entries) {
  run_state state;
  state.columns = columns;
  state.month = month;
  state.year = 1998;
  string_sink sink;
  connection_table table(state, sink);
  FixedUtc zone;
  local_time_cache cache(zone);
  table.begin();
  for (int i = 0; i < entries; ++i)
    table.add(record_of("QA1ABC", 0x01, march_1 + i * 60, 60), channel_bytes::packed, cache);
  // The sink's text is complete only after this, as entries may still be in the table's buffer.
  table.finish();
  EXPECT_EQ(table.connection_count(), entries);
  return sink.text;
}

const char heading[] = "  Call   Ch Pt  Connesso   Ora   Disc.  ";

TEST(ConnectionTable, HeadingIsFortyCharactersPerColumn) {
  // 40 is the 38 characters of an entry plus the space and bar after it, which keeps headings
  // above their columns.
  EXPECT_EQ(std::strlen(heading), 40u);
  // Without entries three line ends meet: one closes the heading line and two come from finish().
  EXPECT_EQ(table_of(9, 3, 0), "Analisi log del 3/1998\n" + std::string(heading) + heading +
                                   heading + heading + heading + heading + heading + heading +
                                   heading + "\n\n\n0 Connessioni.\n");
}

TEST(ConnectionTable, Rows) {
  const std::string e0 = " QA1ABC  01 01 01/03/1998 00:00  00:01";
  const std::string e1 = " QA1ABC  01 01 01/03/1998 00:01  00:02";
  const std::string e2 = " QA1ABC  01 01 01/03/1998 00:02  00:03";
  const std::string e3 = " QA1ABC  01 01 01/03/1998 00:03  00:04";
  const std::string bar = " \xB3";
  EXPECT_EQ(table_of(1, 3, 4), "Analisi log del 3/1998\n" + std::string(heading) + "\n" + e0 +
                                   "\n" + e1 + "\n" + e2 + "\n" + e3 + "\n" +
                                   "\n\n4 Connessioni.\n");
  // Month 13 selects the title of the whole log. Four entries in three columns leave a second row
  // of one, which keeps its bar because only a full row gets a line end from add().
  EXPECT_EQ(table_of(3, 13, 4), "Analisi totale log\n" + std::string(heading) + heading + heading +
                                    "\n" + e0 + bar + e1 + bar + e2 + "\n" + e3 + bar +
                                    "\n\n4 Connessioni.\n");
  // Offset 39 because the entry fills 0 to 37 and a space stands at 38.
  EXPECT_EQ(table_of(2, 13, 4).find("\xB3"), table_of(2, 13, 4).find(e0) + 39);
}

}  // namespace
}  // namespace zentravo
