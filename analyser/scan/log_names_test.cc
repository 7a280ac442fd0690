#include "scan/log_names.h"

#include <gtest/gtest.h>

#include "scan/log_files.h"

namespace morvek {
namespace {

TEST(LogNames, ShapesOfTheBbsLogNames) {
  struct {
    const char* name;
    log_name_shape shape;
    const char* year;
    const char* extension;
  } logs[] = {
      {"MORVEK", log_name_shape::morvek, "", ""},
      {"morvek.51", log_name_shape::morvek, "", "51"},
      {"FBBLOG.51", log_name_shape::fbblog, "", "51"},
      {"fbblog.7", log_name_shape::fbblog, "", "7"},
      {"FbbLog.", log_name_shape::fbblog, "", ""},
      {"fbblog26.51", log_name_shape::fbblog_year, "26", "51"},
      {"FBBLOG26.51", log_name_shape::fbblog_year, "26", "51"},
      {"fbblog00.x!", log_name_shape::fbblog_year, "00", "x!"},
      {"fbblog29.", log_name_shape::fbblog_year, "29", ""},
  };
  for (const auto& c : logs) {
    std::optional<log_name> parsed = parse_log_name(c.name);
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->shape, c.shape) << c.name;
    EXPECT_EQ(parsed->year, c.year) << c.name;
    EXPECT_EQ(parsed->extension, c.extension) << c.name;
    EXPECT_TRUE(is_log_name(c.name)) << c.name;
  }
  // Look-alikes: a long extension, one year digit, a word for a week, a
  // prefix, no dot, a year of letters or of three digits.
  for (const char* name : {"fbblog26.511", "fbblog2.51", "fbblog26.txt", "xfbblog26.51",
                           "FBBLOG", "fbblog26", "FBBLOG.123", "fbblogab.51", "fbblog262.51",
                           "fbblog 26.51", "fbblo.51", "FBBLOG26 .51", "MORVEK26.51"}) {
    EXPECT_FALSE(parse_log_name(name)) << name;
    EXPECT_FALSE(is_log_name(name)) << name;
  }
}

}  // namespace
}  // namespace morvek
