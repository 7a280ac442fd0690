#include "report/port_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <new>
#include <random>
#include <string>

#include "edge/ascii_case.h"
#include "edge/text_format.h"
#include "test_support.h"

namespace morvek {

using edge::strprintf;

namespace {


TEST(BpsEstimate, Examples) {
  struct {
    int64_t bytes, minutes;
    int32_t expected;
  } cases[] = {
      {0, 0, 1},         {70, 1, 8},        {12000, 10, 150},  {48000, 60, 100},
      {79999, 1, 9999},  {80000, 1, 0},     {7, 1, 1},         {-5, -5, 1},
      {64, 1, 8},        {63, 1, 7},        {300000000, 10, 0},
      // Far past what ten times a 32-bit count holds: still no overflow.
      {int64_t{1} << 40, int64_t{1} << 30, 128},
      {INT64_MAX, 1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(bps_estimate(c.bytes, c.minutes), c.expected) << c.bytes << " " << c.minutes;
}

// ┌───┬───┬───┐ over the three columns, and the column heads.
std::string header(const std::string& port_name) {
  return "\n\n" + run(23, ' ') + "Elenco connessioni porta: " + port_name + "\n" + " \xda" +
         run(24, '\xc4') + "\xc2" + run(25, '\xc4') + "\xc2" + run(24, '\xc4') + "\xbf\n" +
         "   Call  Cnx  YD YU  Mcnx    Call  Cnx  YD YU  Mcnx    Call  Cnx  YD YU  Mcnx  \n";
}

// The line end after the list, ╞═╧═╧═╡, the two summary lines, ╘═╛.
std::string summary(const std::string& first_line, const std::string& second_line) {
  return "\n \xc6" + run(24, '\xcd') + "\xcf" + run(25, '\xcd') + "\xcf" + run(24, '\xcd') +
         "\xb5\n" + first_line + "\n" + second_line + "\n \xd4" + run(75, '\xcd') + "\xbe\n";
}

class PortSection : public ::testing::Test {
 protected:
  void SetUp() override {
    config.port_names[1] = "PORTA";
    config.port_names[2] = "PORTB";
  }
  std::string section(int port, int32_t connections) {
    std::string out;
    write_port_section(out, config, tables, port, connections);
    return out;
  }
  settings config;
  statistics_tables tables;
};

TEST_F(PortSection, NoConnectionsWritesNothing) {
  tables.user_list.push_back(station("QA1ABC", 1, 2));
  EXPECT_EQ(section(1, 0), "");
  EXPECT_EQ(section(1, -3), "");
}

TEST_F(PortSection, ConnectionsWithoutStationRecords) {
  tables.user_list.push_back(station("QA1ABC", 1, 2));  // another port
  std::string expected =
      header("PORTB") +
      summary("   Connessioni: 3    Upload: 0   Download: 0    Utenti: 0    Max cnx:   ??? ",
              "   Max upload :   ???   0 file,  Max download:   ???   0 file, Bps fwd:    1") +
      "\xff\n\xff\n\xff";
  EXPECT_EQ(section(2, 3), expected);
}

TEST_F(PortSection, FourStationsSortedWithMaximaAndForwardBlocks) {
  // List order is not callsign order; a station of port 2 stays out.
  user_record qb3q = station("QB3Q  ", 1, 1);
  user_record qa1abc = station("QA1ABC", 1, 1);
  qa1abc.yapp_downloads = 3;
  qa1abc.connect_minutes = 12;
  qa1abc.sent_count = 2;
  qa1abc.sent_bytes = 1000;
  qa1abc.received_count = 1;
  qa1abc.received_bytes = 200;
  qa1abc.duplicates = 1;
  qa1abc.held = 2;
  qa1abc.bulletins = 1;
  user_record other_port = station("QA2XY ", 2, 7);
  other_port.yapp_downloads = 9;
  other_port.received_count = 4;
  user_record qa9bbs = station("QA9BBS", 1, 4);
  qa9bbs.yapp_downloads = 3;  // ties with QA1ABC, which sorts first
  qa9bbs.yapp_uploads = 2;
  qa9bbs.connect_minutes = 100;
  qa9bbs.received_count = 3;
  qa9bbs.received_bytes = 48000;
  qa9bbs.bulletins = 2;
  qa9bbs.privates = 1;
  user_record ab1cd = station("AB1CD ", 1, 2);
  ab1cd.yapp_uploads = 1;
  ab1cd.connect_minutes = 30;
  tables.user_list = {qb3q, qa1abc, other_port, qa9bbs, ab1cd};

  std::string expected =
      header("PORTA") +
      // "  %-6s %3d  %2d %2d %5ld ": call, connections, downloads, uploads, minutes
      "  AB1CD " " " "  2" "  " " 0" " " " 1" " " "   30" " "
      "  QA1ABC" " " "  1" "  " " 3" " " " 0" " " "   12" " "
      "  QA9BBS" " " "  4" "  " " 3" " " " 2" " " "  100" " "
      "\n"
      "  QB3Q  " " " "  1" "  " " 0" " " " 0" " " "    0" " " +
      // Uploads 1+2, downloads 3+3, 142 minutes, 49200 bytes: 346 a minute, 43 bps.
      summary("   Connessioni: " "9  " "  Upload: " "3  " " Download: " "6  " "  Utenti: " "4  "
              "  Max cnx: " "QA9BBS",
              "   Max upload : " "QA9BBS" " " " 2" " file,  Max download: " "QA1ABC" " " " 3"
              " file, Bps fwd: " "  43") +
      "\n\xff" + run(22, ' ') + "Statistica forward porta: PORTA\n\xff"
      // QA1ABC: 1200 bytes in 12 minutes, 100 a minute, 12 bps.
      "\n\xff  Inviati  a  QA1ABC : " "2   " " " "    1000" " byte  DOPPI: " "1   "
      "  REJ: " "0  " " HOLD: 2\n"
      "\xff  Ricevuti da        : " "1   " " " "     200" " byte  BULLS: " "1   "
      " PRIV: " "0   " " ACK: 0\n"
      "\xff  Durata totale conn.: " "12   " " Minuti,  Numero cnx: " "1   "
      " Bps teorici: 12\n\xff\n\xff"
      // QA9BBS: 48000 bytes in 100 minutes, 480 a minute, 60 bps.
      "\n\xff  Inviati  a  QA9BBS : " "0   " " " "       0" " byte  DOPPI: " "0   "
      "  REJ: " "0  " " HOLD: 0\n"
      "\xff  Ricevuti da        : " "3   " " " "   48000" " byte  BULLS: " "2   "
      " PRIV: " "1   " " ACK: 0\n"
      "\xff  Durata totale conn.: " "100  " " Minuti,  Numero cnx: " "4   "
      " Bps teorici: 60\n\xff\n\xff"
      "\xff\n\xff\n\xff";
  EXPECT_EQ(section(1, 9), expected);
}

TEST_F(PortSection, ExcludedStation) {
  // Excluded in another letter case; it would hold every maximum.
  config.excluded_calls[0] = "QZ9ZZZ";
  config.excluded_calls[1] = "AB1C  ";
  user_record excluded = station("qz9zzz", 1, 5);
  excluded.yapp_downloads = 5;
  excluded.yapp_uploads = 5;
  excluded.connect_minutes = 50;
  excluded.received_count = 1;
  excluded.received_bytes = 800;
  excluded.bulletins = 1;
  user_record listed = station("QA1ABC", 1, 1);
  listed.connect_minutes = 10;
  listed.sent_count = 1;
  listed.sent_bytes = 80;
  tables.user_list = {excluded, listed};

  auto expected = [](const std::string& p, bool with_excluded) {
    std::string text =
        header("PORTA") + "  QA1ABC" " " "  1" "  " " 0" " " " 0" " " "   10" " " +
        // Only QA1ABC counts: 80 bytes in 10 minutes is 1 bps.
        summary("   Connessioni: " "6  " "  Upload: " "0  " " Download: " "0  " "  Utenti: " "1  "
                "  Max cnx: " "QA1ABC",
                "   Max upload : " "  ??? " " " " 0" " file,  Max download: " "  ??? " " " " 0"
                " file, Bps fwd: " "   1") +
        "\n" + p + run(22, ' ') + "Statistica forward porta: PORTA\n" + p +
        "\n" + p + "  Inviati  a  QA1ABC : " "1   " " " "      80" " byte  DOPPI: " "0   "
        "  REJ: " "0  " " HOLD: 0\n" +
        p + "  Ricevuti da        : " "0   " " " "       0" " byte  BULLS: " "0   "
        " PRIV: " "0   " " ACK: 0\n" +
        p + "  Durata totale conn.: " "10   " " Minuti,  Numero cnx: " "1   "
        " Bps teorici: 1\n" + p + "\n" + p;
    if (with_excluded)
      // Lower case sorts after QA1ABC; 800 bytes in 50 minutes is 16 a minute, 2 bps.
      text += "\n" + p + "  Inviati  a  qz9zzz : " "0   " " " "       0" " byte  DOPPI: " "0   "
              "  REJ: " "0  " " HOLD: 0\n" +
              p + "  Ricevuti da        : " "1   " " " "     800" " byte  BULLS: " "1   "
              " PRIV: " "0   " " ACK: 0\n" +
              p + "  Durata totale conn.: " "50   " " Minuti,  Numero cnx: " "5   "
              " Bps teorici: 2\n" + p + "\n" + p;
    return text + p + "\n" + p + "\n" + p;
  };

  EXPECT_EQ(section(1, 6), expected("\xff", true));
  config.partial_user_log = true;
  config.line_prefix = ' ';
  EXPECT_EQ(section(1, 6), expected(" ", false));
}

TEST_F(PortSection, StationsWithoutMessagesGetNoForwardHeader) {
  user_record quiet = station("QA1ABC", 1, 2);
  quiet.yapp_uploads = 1;
  quiet.duplicates = 3;  // counted, but neither sent nor received
  tables.user_list = {quiet};
  std::string out = section(1, 2);
  EXPECT_EQ(out.find("Statistica forward"), std::string::npos);
  // The summary's closing box line, then the three closing lines.
  ASSERT_GE(out.size(), 7u);
  EXPECT_EQ(out.substr(out.size() - 7), "\xbe\n\xff\n\xff\n\xff");
  EXPECT_NE(out.find("Max upload : QA1ABC  1 file,  Max download:   ???   0 file"),
            std::string::npos);
}

TEST_F(PortSection, ManyStationsAreListedInOrder) {
  // More stations than the 400 keys of old, given in descending order.
  for (int i = 999; i >= 0; --i)
    tables.user_list.push_back(station(strprintf("Q%05d", i), 3, 1));
  std::string rows;
  for (int i = 0; i < 1000; ++i) {
    if (i > 0 && i % 3 == 0) rows += '\n';
    rows += strprintf("  Q%05d   1   0  0     0 ", i);
  }
  std::string out = section(3, 1000);
  ASSERT_GT(out.size(), header("  ???? ").size() + rows.size());
  EXPECT_EQ(out.substr(0, header("  ???? ").size() + rows.size()), header("  ???? ") + rows);
  EXPECT_NE(out.find("   Connessioni: " "1000" "  Upload: " "0  " " Download: " "0  "
                     "  Utenti: " "1000" "  Max cnx: " "Q00000" "\n"),
            std::string::npos);
}

// The walks with the keys as numbers give what the walks along key_order
// give, over random ports: callsigns of 1 to 8 characters in both cases,
// with blanks and padding, the same callsign twice or in another case,
// excluded calls in any case, with and without partial_user_log.
TEST(SummarizePort, AsTheWalksAlongTheKeysGive) {
  std::mt19937 random(962);
  const char letters[] = "aAbB1 ";
  for (int round = 0; round < 400; ++round) {
    settings config;
    config.partial_user_log = round % 2 == 0;
    statistics_tables tables;
    record_positions records;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      std::string call(1 + random() % 8, ' ');
      for (char& c : call) c = letters[random() % 6];
      if (random() % 3 == 0) call = call.substr(0, std::min<std::size_t>(call.size(), 6)) + std::string(6 - std::min<std::size_t>(call.size(), 6), ' ');
      user_record user = station(call, 1, 1 + static_cast<int>(random() % 9));
      user.received_count = static_cast<int32_t>(random() % 3);
      user.sent_count = static_cast<int32_t>(random() % 2);
      user.yapp_downloads = static_cast<int32_t>(random() % 4);
      user.yapp_uploads = static_cast<int32_t>(random() % 4);
      user.connect_minutes = static_cast<int32_t>(random() % 100);
      tables.user_list.push_back(user);
      records.push_back(tables.user_list.size() - 1);
      if (random() % 5 == 0) {  // the same station once more
        tables.user_list.push_back(user);
        records.push_back(tables.user_list.size() - 1);
      }
    }
    for (std::size_t slot = 0; slot < 3 && !tables.user_list.empty(); ++slot) {
      std::string call = tables.user_list[random() % tables.user_list.size()].callsign;
      if (random() % 2) call = edge::folded(call);
      config.excluded_calls[slot] = call;
    }
    const port_summary fast = summarize_port(config, tables, records);
    const port_summary walked = summarize_port_by_keys(config, tables, records);
    ASSERT_EQ(fast.listed, walked.listed) << "round " << round;
    ASSERT_EQ(fast.forward, walked.forward) << "round " << round;
    EXPECT_EQ(fast.upload_sum, walked.upload_sum);
    EXPECT_EQ(fast.download_sum, walked.download_sum);
    EXPECT_EQ(fast.minutes_sum, walked.minutes_sum);
    EXPECT_EQ(fast.byte_sum, walked.byte_sum);
    EXPECT_EQ(fast.bps, walked.bps);
    EXPECT_EQ(std::string(fast.most_connections.shown_holder()),
              std::string(walked.most_connections.shown_holder()));
    EXPECT_EQ(fast.most_downloads.value, walked.most_downloads.value);
  }
}

// Ports as the scan makes them, no callsign twice whatever its case, most
// of them in capitals and a few in lower case or shorter than the key: the
// one walk along the sorted keys gives what the walks along key_order give.
TEST(SummarizePort, DistinctCallsignsAsTheWalksAlongTheKeysGive) {
  std::mt19937 random(1723);
  const char letters[] = "ABCZ019 ab";
  for (int round = 0; round < 300; ++round) {
    settings config;
    config.partial_user_log = round % 2 == 0;
    statistics_tables tables;
    record_positions records;
    std::vector<std::string> seen;
    const int count = static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) {
      std::string call(round % 3 == 0 ? 1 + random() % 7 : 6, ' ');
      for (char& c : call) c = letters[random() % (round % 4 == 0 ? 10 : 8)];
      if (std::find(seen.begin(), seen.end(), edge::folded(call)) != seen.end()) continue;
      seen.push_back(edge::folded(call));
      user_record user = station(call, 1, 1 + static_cast<int>(random() % 9));
      user.received_count = static_cast<int32_t>(random() % 3);
      user.sent_count = static_cast<int32_t>(random() % 2);
      user.yapp_downloads = static_cast<int32_t>(random() % 4);
      tables.user_list.push_back(user);
      records.push_back(tables.user_list.size() - 1);
    }
    for (std::size_t slot = 0; slot < 2 && !tables.user_list.empty(); ++slot)
      config.excluded_calls[slot] = tables.user_list[random() % tables.user_list.size()].callsign;
    const port_summary fast = summarize_port(config, tables, records);
    const port_summary walked = summarize_port_by_keys(config, tables, records);
    ASSERT_EQ(fast.listed, walked.listed) << "round " << round;
    ASSERT_EQ(fast.forward, walked.forward) << "round " << round;
    EXPECT_EQ(fast.download_sum, walked.download_sum);
    EXPECT_EQ(std::string(fast.most_connections.shown_holder()),
              std::string(walked.most_connections.shown_holder()));
  }
}

// Two stations whose callsigns differ in case alone, with forward traffic
// each: whichever of them holds small letters, one or both, the one walk
// along the sorted keys is not taken for them, and the walk for equal keys
// gives what the walks along key_order give (each forward block of the two
// records twice). A station beside them in another callsign changes none
// of it.
TEST(SummarizePort, CallsignsDifferingInCaseAloneAsTheWalksAlongTheKeysGive) {
  const std::pair<const char*, const char*> pairs[] = {
      {"QA1ABC", "qa1abc"}, {"QA1ABC", "Qa1aBc"}, {"qa1abc", "Qa1aBc"},
      {"Qa1abc", "qA1ABC"}, {"QA1A  ", "qa1a  "}, {"qa1a  ", "QA1a  "}};
  for (const auto& pair : pairs) {
    settings config;
    statistics_tables tables;
    record_positions records;
    for (const char* call : {pair.first, "QB2BCD", pair.second}) {
      user_record user = station(call, 1, 2);
      user.received_count = 1;
      tables.user_list.push_back(user);
      records.push_back(tables.user_list.size() - 1);
    }
    const port_summary fast = summarize_port(config, tables, records);
    const port_summary walked = summarize_port_by_keys(config, tables, records);
    EXPECT_EQ(fast.listed, walked.listed) << pair.first << " " << pair.second;
    EXPECT_EQ(fast.forward, walked.forward) << pair.first << " " << pair.second;
    EXPECT_EQ(fast.forward.size(), 5u) << pair.first << " " << pair.second;
  }
}

// The forward blocks written field by field are those of the formats
// themselves, through appendf: random counts and minutes of every size and
// sign (the limits of 32 bits among them), byte totals up to 2^50,
// callsigns of 1 to 6 characters and their blanks, and the margins the
// settings give (none, a blank, the 0xFF mark, a NUL that "%s" ends at
// once); with and without the drain that takes the text away as it
// gathers.
TEST(PortSectionForward, BlocksAsTheFormatsWriteThem) {
  std::mt19937_64 random(4711);
  const auto any32 = [&random]() -> int32_t {
    switch (random() % 6) {
      case 0: return INT32_MIN;
      case 1: return INT32_MAX;
      case 2: return static_cast<int32_t>(random() % 10);
      default: return static_cast<int32_t>(random() >> (32 + random() % 32)) * (random() % 2 ? 1 : -1);
    }
  };
  // Byte totals far past 32 bits, not so far that the port's sums of them
  // overflow.
  const auto any64 = [&random]() -> int64_t {
    switch (random() % 5) {
      case 0: return int64_t{1} << 50;
      case 1: return -(int64_t{1} << 50);
      default: return static_cast<int64_t>(random() >> (14 + random() % 50)) * (random() % 4 ? 1 : -1);
    }
  };
  for (const char margin : {'\0', ' ', '\xff', '#'}) {
    settings config;
    config.port_names[1] = "PORTA";
    config.line_prefix = margin;
    statistics_tables tables;
    record_positions records;
    for (int i = 0; i < 300; ++i) {
      std::string call = std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i);
      call.resize(1 + i % 6);  // a few the same: their blocks come twice
      call.resize(6, ' ');      // blank-padded, as the scan makes them
      user_record user = station(call, 1, 1 + i % 3);
      user.sent_count = 1 + static_cast<int32_t>(random() % 1000);
      user.sent_bytes = any64();
      user.received_count = any32();
      user.received_bytes = any64();
      user.duplicates = any32();
      user.rejected = any32();
      user.held = any32();
      user.bulletins = any32();
      user.privates = any32();
      user.acks = any32();
      user.connect_minutes = any32();
      user.connections = any32();
      tables.user_list.push_back(user);
      records.push_back(tables.user_list.size() - 1);
    }
    const port_summary summary = summarize_port(config, tables, records);
    ASSERT_GE(summary.forward.size(), records.size() / 2);
    const std::string prefix(1, margin);
    std::string expected = strprintf("\n%s                      Statistica forward porta: %s\n%s",
                                     prefix.c_str(), "PORTA", prefix.c_str());
    for (const record_position at : summary.forward) {
      const user_record& user = tables.user_list[at];
      expected += strprintf(
          "\n%s  Inviati  a  %-6s : %-4d %8lld byte  DOPPI: %-4d  REJ: %-3d HOLD: %d\n",
          prefix.c_str(), user.callsign.c_str(), user.sent_count,
          static_cast<long long>(user.sent_bytes), user.duplicates, user.rejected, user.held);
      expected += strprintf(
          "%s  Ricevuti da        : %-4d %8lld byte  BULLS: %-4d PRIV: %-4d ACK: %d\n",
          prefix.c_str(), user.received_count, static_cast<long long>(user.received_bytes),
          user.bulletins, user.privates, user.acks);
      expected += strprintf(
          "%s  Durata totale conn.: %-5ld Minuti,  Numero cnx: %-4d Bps teorici: %ld\n%s\n%s",
          prefix.c_str(), static_cast<long>(user.connect_minutes), user.connections,
          static_cast<long>(
              bps_estimate(user.sent_bytes + user.received_bytes, user.connect_minutes)),
          prefix.c_str(), prefix.c_str());
    }
    expected += strprintf("%s\n%s\n%s", prefix.c_str(), prefix.c_str(), prefix.c_str());
    for (bool drained : {false, true}) {
      std::string out, taken;
      const std::function<void(std::string&)> drain = [&taken](std::string& text) {
        taken += text;
        text.clear();
      };
      write_port_section(out, config, tables, 1, 5, records,
                         drained ? drain : std::function<void(std::string&)>());
      taken += out;
      ASSERT_GE(taken.size(), expected.size());
      EXPECT_EQ(taken.substr(taken.size() - expected.size()), expected)
          << int{static_cast<unsigned char>(margin)} << " " << drained;
    }
  }
}

// The names as numbers against the bytes one at a time: every byte value
// in every place of the word (the letters' neighbours '@', '[', '`', '{'
// and the bytes from 0x80 up among them), and random texts of 0 to 9 bytes.
TEST(SummarizeNames, AsNumbersAsTheBytesOneAtATimeGive) {
  const auto each_byte = [](uint64_t value, char (*change)(char)) {
    uint64_t out = 0;
    for (int shift = 56; shift >= 0; shift -= 8)
      out = out << 8 | static_cast<unsigned char>(change(static_cast<char>(value >> shift)));
    return out;
  };
  const auto lower = [](char c) { return edge::fold_ascii(c); };
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  std::mt19937_64 random(99);
  std::vector<uint64_t> words;
  for (int place = 0; place < 8; ++place)
    for (uint64_t byte = 0; byte < 256; ++byte)
      words.push_back((random() & ~(uint64_t{0xFF} << (8 * place))) | byte << (8 * place));
  for (int i = 0; i < 20000; ++i) words.push_back(random());
  for (uint64_t word : words) {
    ASSERT_EQ(folded_name(word), each_byte(word, lower)) << std::hex << word;
    ASSERT_EQ(raised_name(word), each_byte(word, upper)) << std::hex << word;
  }
  for (int i = 0; i < 20000; ++i) {
    std::string text(random() % 10, ' ');
    for (char& c : text) c = static_cast<char>(random() % 8 == 0 ? 0 : random() % 256);
    uint64_t expected = 0;
    bool packs = text.size() <= 8;
    for (std::size_t k = 0; k < 8; ++k) {
      const unsigned char c = k < text.size() ? static_cast<unsigned char>(text[k]) : 0;
      if (k < text.size() && c == 0) packs = false;
      expected = expected << 8 | c;
    }
    uint64_t value = 0;
    ASSERT_EQ(packed_name(text, value), packs) << text;
    if (packs) {
      ASSERT_EQ(value, expected) << text;
    }
  }
}

TEST(RecordsByPort, EachPortItsRecordsInTableOrder) {
  statistics_tables tables;
  const int ports[] = {3, 1, 3, 0, 9, 3, 1, -1, 10};
  for (int port : ports) tables.user_list.push_back(station("AB1CD", port));
  const std::vector<record_positions> records = records_by_port(tables);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(port_count));
  EXPECT_EQ(records[0], (record_positions{3}));
  EXPECT_EQ(records[1], (record_positions{1, 6}));
  EXPECT_EQ(records[3], (record_positions{0, 2, 5}));
  EXPECT_EQ(records[9], (record_positions{4}));
  for (int port : {2, 4, 5, 6, 7, 8}) EXPECT_TRUE(records[static_cast<std::size_t>(port)].empty());
  // Each list made at its size.
  for (const record_positions& list : records) EXPECT_EQ(list.capacity(), list.size());
}

TEST(RecordsByPort, ATableTooLongForThePositionsIsRefused) {
  EXPECT_NO_THROW(check_record_positions(0));
  EXPECT_NO_THROW(check_record_positions(std::size_t{UINT32_MAX}));
  if (sizeof(std::size_t) > sizeof(record_position)) {
    EXPECT_THROW(check_record_positions(std::size_t{UINT32_MAX} + 1), std::bad_alloc);
  }
}

}  // namespace
}  // namespace morvek
