#include "tables/downloads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tables/table_dump.h"

namespace morvek {
namespace {

TEST(SplitDosPath, NameAndExtension) {
  struct {
    const char* path;
    const char* name;
    const char* extension;
  } cases[] = {
      {" C:\\BBS\\YAPP\\REPORT.ZIP", "REPORT", ".ZIP"},
      {" /var/fbb/yapp/REPORT.ZIP", "REPORT", ".ZIP"},
      {" C:\\BBS/YAPP\\REPORT.ZIP", "REPORT", ".ZIP"},
      {"   SAMPLE.BIN", "SAMPLE", ".BIN"},
      {"README.TXT", "README", ".TXT"},
      {" C:REPORT.ZIP", "REPORT", ".ZIP"},  // drive without directory
      {" C:\\BBS.OLD\\YAPP\\README", "README", ""},  // a dot in a directory
      {" C:\\BBS.OLD\\YAPP", "YAPP", ""},
      {" LONGFILENAME.TEXT", "LONGFILE", ".TEX"},
      {" ARCHIVE.TAR.GZ", "ARCHIVE.", ".GZ"},  // the last dot starts it
      {" README.", "README", "."},
      {" .PROFILE", "", ".PRO"},
      {" ABC", "ABC", ""},
      {" A.ZIP", "A", ".ZIP"},
      {" C:\\BBS\\", "", ""},
      {" C:", "", ""},
      {"", "", ""},
      {"    ", "", ""},
      {" C:\\BBS\\.", "", ""},
      {" C:\\BBS\\..", "", ""},
      {" ..", "", ""},
      {" C:..", "", ""},
      {" ...", "..", "."},
      {" X.:ABC", "X", ".:AB"},  // the colon is not the second character
      {" .:ABC", "ABC", ""},     // a dot before the drive colon is no extension
      {" NAME WITH.TXT BLANKS", "NAME WIT", ".TXT"},
  };
  for (const auto& c : cases) {
    const dos_file_name file = split_dos_path(c.path);
    EXPECT_EQ(file.name, c.name) << '"' << c.path << '"';
    EXPECT_EQ(file.extension, c.extension) << '"' << c.path << '"';
  }
}

class Downloads : public ::testing::Test {
 protected:
  void download(std::string_view path, std::string_view entry) {
    record_download(tables, path, entry);
  }
  std::string lists() const {
    std::string out;
    for (const download_record& r : tables.download_list)
      out += "[" + r.callsign + "][" + r.file_name + "] " + std::to_string(r.downloads) + "\n";
    out += "--\n";
    for (const file_record& r : tables.file_list)
      out += "[" + r.file_name + "] " + std::to_string(r.downloads) + "\n";
    return out;
  }
  statistics_tables tables;
};

TEST_F(Downloads, PerStationAndPerFile) {
  download(" C:\\BBS\\YAPP\\REPORT.ZIP", "QZ9ZZZ 1");
  download(" C:\\BBS\\YAPP\\REPORT.ZIP", "QZ9ZZZ 1");
  download(" C:\\BBS\\YAPP\\REPORT.ZIP", "AB1C   1");
  EXPECT_EQ(lists(),
            "[QZ9ZZZ][REPORT.ZIP  ] 2\n"
            "[AB1C  ][REPORT.ZIP  ] 1\n"
            "--\n"
            "[REPORT.ZIP  ] 3\n");
}

TEST_F(Downloads, CaseIsFoldedAndEachRecordKeepsItsFirstCase) {
  download(" report.zip", "qz9zzz 1");
  download(" /yapp/REPORT.ZIP", "QZ9ZZZ 1");
  download(" C:\\YAPP\\Report.Zip", "AB1C   2");
  EXPECT_EQ(lists(),
            "[qz9zzz][report.zip  ] 2\n"
            "[AB1C  ][Report.Zip  ] 1\n"
            "--\n"
            "[report.zip  ] 3\n");
}

TEST_F(Downloads, PortsShareTheStationsRecord) {
  download(" SAMPLE.BIN", "QZ9ZZZ 1");
  download(" SAMPLE.BIN", "QZ9ZZZ 2");
  EXPECT_EQ(lists(), "[QZ9ZZZ][SAMPLE.BIN  ] 2\n--\n[SAMPLE.BIN  ] 2\n");
}

TEST_F(Downloads, KeysArePaddedToTwelve) {
  download(" ABC", "QZ9ZZZ 1");
  download(" LONGFILENAME.TEXT", "QZ9ZZZ 1");
  download(" LONGFILE.TEX", "QZ9ZZZ 1");  // the same key as the line above
  download(" README.", "QZ9ZZZ 1");
  EXPECT_EQ(lists(),
            "[QZ9ZZZ][ABC         ] 1\n"
            "[QZ9ZZZ][LONGFILE.TEX] 2\n"
            "[QZ9ZZZ][README.     ] 1\n"
            "--\n"
            "[ABC         ] 1\n"
            "[LONGFILE.TEX] 2\n"
            "[README.     ] 1\n");
}

TEST_F(Downloads, ShortNamesCountNowhere) {
  for (const char* path : {" A.ZIP", " AB.TXT", " C:\\BBS\\", " C:\\BBS/", "", " ",
                           " C:\\BBS\\..", " .PROFILE"})
    download(path, "QZ9ZZZ 1");
  EXPECT_EQ(lists(), "--\n");
}

TEST_F(Downloads, ChannelWithoutStationCountsTheFileOnly) {
  download(" SAMPLE.BIN", "");          // no connection on the channel yet
  download(" SAMPLE.BIN", "       3");  // a connection line without a callsign
  download(" SAMPLE.BIN", "QZ9ZZZ 3");
  EXPECT_EQ(lists(), "[QZ9ZZZ][SAMPLE.BIN  ] 1\n--\n[SAMPLE.BIN  ] 3\n");
}

// The download cache of the scan changes nothing: a long random run of
// downloads through it leaves the lists that the plain lookups leave, with
// paths and callsigns spelt in both cases, names too short to count,
// channels without a station, paths too long for a slot of the cache
// (from 104 bytes up), downloads on channels whose station changes, and
// more paths than the cache holds. Plain calls in between (which no scan
// makes) find the index brought in step.
TEST(DownloadCache, SameListsAsThePlainLookups) {
  std::mt19937 random(300);
  std::vector<std::string> entries = {"", "       1", "QA1ABC 12"};
  for (int i = 0; i < 300; ++i) {
    std::string call = "Q" + std::to_string(100 + i % 150);
    if (i >= 150) call[0] = 'q';
    call.resize(6, ' ');
    entries.push_back(call + " " + std::to_string(random() % 10));
  }
  std::vector<std::string> paths = {"", " A.ZIP", " C:\\BBS\\", " ..", " LONGFILENAME.TEXT"};
  for (std::size_t length : {103, 104, 105, 180}) {
    for (const char* name : {"/LONG.ZIP", "/long.zip", "/OTHER.TXT"}) {
      std::string path = " " + std::string(length - 1 - std::strlen(name), 'd') + name;
      paths.insert(paths.begin() + 5, path);  // among the first 200: often drawn
    }
  }
  for (int i = 0; i < 6000; ++i) {
    std::string name = "FILE" + std::to_string(i % 3000);
    if (i >= 3000) name = "file" + std::to_string(i % 3000);
    paths.push_back((i % 3 == 0   ? " C:\\FBB\\YAPP\\"
                     : i % 3 == 1 ? " yapp/"
                                  : " ") +
                    name + ".ZIP");
  }
  statistics_tables plain, cached;
  download_cache cache;
  std::vector<std::size_t> on_channel(11, 0);
  for (int i = 0; i < 150000; ++i) {
    const std::string& path = paths[random() % 64 == 0 ? random() % paths.size() : random() % 200];
    // Channels -1 (none) to 9, each keeping its station for a while.
    const int32_t channel = static_cast<int32_t>(random() % 11) - 1;
    std::size_t& station = on_channel[static_cast<std::size_t>(channel + 1)];
    if (random() % 8 == 0) station = random() % entries.size();
    const std::string& entry = entries[station];
    record_download(plain, path, entry);
    if (i % 997 == 0)
      record_download(cached, path, entry);
    else if (i % 2 == 0)
      cache.record_download(cached, path, entry);
    else
      cache.record_download(cached, path, entry, channel);
    if (i % 30011 == 0) {
      ASSERT_EQ(dump_tables(cached), dump_tables(plain)) << "download " << i;
    }
  }
  EXPECT_EQ(dump_tables(cached), dump_tables(plain));
  EXPECT_GT(plain.download_list.size(), 1000u);
}

// The last bytes of a text in a word, read as its last 8 shifted down or
// copied, are those memcpy gives, for every length and start.
TEST(DownloadCache, TailWordsAsCopied) {
  const std::string bytes = "\x01\xFF" "C:\\FBB\\YAPP\\REPORT.ZIP\x80\x00z";
  for (std::size_t size = 0; size <= bytes.size(); ++size) {
    const std::string_view text(bytes.data(), size);
    for (std::size_t from = size < 8 ? 0 : size - 8; from <= size; ++from) {
      uint64_t copied = 0;
      std::memcpy(&copied, text.data() + from, size - from);
      EXPECT_EQ(tail_word(text, from), copied) << size << " " << from;
    }
  }
}

// A reader that asks ahead (download_cache::look_ahead) leaves the lists
// of one that does not: the asks are made at distances from none to far
// beyond the steps' reach, some steps skipped, so that stations, files and
// records are asked for before they exist, after their tables grew or the
// channel's station changed, and long after; paths too long for a slot and
// entries too long for theirs among them.
TEST(DownloadCache, AskingAheadChangesNothing) {
  std::mt19937 random(301);
  std::vector<std::string> entries = {"", "       1", "QA1ABC 12", "QA1ABCDEF 3"};
  for (int i = 0; i < 2000; ++i) {
    std::string call = (i % 3 == 0 ? "q" : "Q") + std::to_string(1000 + i);
    call.resize(6, ' ');
    entries.push_back(call + " " + std::to_string(random() % 10));
  }
  std::vector<std::string> paths = {"", " A.ZIP", " ..", " " + std::string(150, 'd') + "/L.ZIP"};
  for (int i = 0; i < 400; ++i)
    paths.push_back((i % 2 == 0 ? " C:\\FBB\\YAPP\\" : " yapp/") + std::string("FILE") +
                    std::to_string(i % 200) + ".ZIP");
  struct download {
    std::string path, entry;
    int32_t channel;
  };
  std::vector<download> downloads;
  std::vector<std::size_t> on_channel(11, 0);
  for (int i = 0; i < 60000; ++i) {
    const int32_t channel = static_cast<int32_t>(random() % 11) - 1;
    std::size_t& station = on_channel[static_cast<std::size_t>(channel + 1)];
    if (random() % 4 == 0) station = random() % entries.size();
    downloads.push_back({paths[random() % paths.size()], entries[station], channel});
  }
  statistics_tables plain, asked;
  download_cache plain_cache, asking_cache;
  std::vector<download_cache::look_ahead> ahead;
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    const download& d = downloads[i];
    plain_cache.record_download(plain, d.path, d.entry, d.channel);
    // Now and then a new run of asks, for downloads up to 300 ahead; its
    // steps made at any later download, in any order, or never.
    if (random() % 16 == 0) {
      ahead.clear();
      for (std::size_t j = i; j < std::min(downloads.size(), i + random() % 300); ++j) {
        const download& next = downloads[j];
        ahead.push_back(asking_cache.ask_for_path(next.path, next.entry, next.channel));
      }
    }
    if (!ahead.empty()) {
      download_cache::look_ahead& one = ahead[random() % ahead.size()];
      switch (random() % 4) {
        case 0: asking_cache.ask_for_station(one); break;
        case 1: asking_cache.ask_for_file(one); break;
        case 2: asking_cache.ask_for_count(asked, one); break;
        default: break;
      }
    }
    asking_cache.record_download(asked, d.path, d.entry, d.channel);
  }
  EXPECT_EQ(dump_tables(asked), dump_tables(plain));
  EXPECT_GT(plain.download_list.size(), 10000u);
}

}  // namespace
}  // namespace morvek
