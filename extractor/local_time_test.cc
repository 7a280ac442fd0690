#include "local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace zentravo {
namespace {

TEST(CivilDays, KnownDatesAndRoundTrip) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(0, 1, 1), -719528);
  for (int64_t days = -800000; days <= 3000000; days += 37) {
    int64_t year;
    int month, day;
    civil_from_days(days, year, month, day);
    ASSERT_EQ(days_from_civil(year, month, day), days);
  }
}

class ZoneScope {
 public:
  explicit ZoneScope(const std::string& tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz.c_str(), 1);
    tzset();
  }
  ~ZoneScope() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

int64_t offset_at(const system_time_zone& zone, int64_t t) {
  local_fields f;
  if (!zone.to_local(t, f)) return INT64_MIN;
  return days_from_civil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 +
         f.second - t;
}

// Every second at which the zone's offset changes in [from, to), found by
// stepping an hour at a time and halving.
std::vector<int64_t> offset_changes(const system_time_zone& zone, int64_t from, int64_t to) {
  std::vector<int64_t> changes;
  for (int64_t t = from; t < to; t += 3600) {
    if (offset_at(zone, t) == offset_at(zone, t + 3600)) continue;
    int64_t low = t, high = t + 3600;  // offset(low) differs from offset(high)
    while (high - low > 1) {
      int64_t middle = low + (high - low) / 2;
      (offset_at(zone, middle) == offset_at(zone, low) ? low : high) = middle;
    }
    changes.push_back(high);
  }
  return changes;
}

void expect_same(const system_time_zone& zone, local_time_cache& cache, int64_t t) {
  local_fields expected, got;
  ASSERT_TRUE(zone.to_local(t, expected));
  ASSERT_TRUE(cache.convert(t, got)) << t;
  ASSERT_TRUE(expected.year == got.year && expected.month == got.month &&
              expected.day == got.day && expected.hour == got.hour &&
              expected.minute == got.minute && expected.second == got.second)
      << "t=" << t << " zone " << expected.hour << ":" << expected.minute << " cache "
      << got.hour << ":" << got.minute;
}

// The cached conversion equals the zone's own around every change of offset
// and everywhere else, in zones with summer time (also southern and
// negative), half-hour and 45-minute offsets, a month-long suspension of
// summer time, a rule string, and leap seconds.
TEST(LocalTimeCache, EqualsTheZoneAcrossEveryChange) {
  const char* zones[] = {"Europe/Rome",        "America/New_York",   "Australia/Lord_Howe",
                         "Asia/Kathmandu",     "Europe/Dublin",      "Africa/Casablanca",
                         "America/St_Johns",   "Pacific/Apia",       "UTC",
                         "CET-1CEST,M3.5.0,M10.5.0/3", "right/Europe/Rome"};
  // 1901 to 2038 for the changes; the years around the tests' data densely.
  const int64_t from = INT32_MIN, to = INT32_MAX;
  for (const char* name : zones) {
    SCOPED_TRACE(name);
    ZoneScope scope(name);
    system_time_zone zone;
    local_time_cache cache(zone);
    for (int64_t change : offset_changes(zone, from, to)) {
      for (int64_t d = -3; d <= 3; ++d) expect_same(zone, cache, change + d);
      expect_same(zone, cache, change - 86400);
      expect_same(zone, cache, change + 86400);
    }
    for (int64_t t = 880000000; t < 960000000; t += 7919) expect_same(zone, cache, t);
    std::mt19937_64 random(42);
    for (int i = 0; i < 20000; ++i)
      expect_same(zone, cache, static_cast<int32_t>(random()));
    for (int i = 0; i < 2000; ++i)
      expect_same(zone, cache, static_cast<int64_t>(random() % 250000000000ull));
  }
}

TEST(LocalTimeCache, OnlyTheYears0To9999) {
  ZoneScope scope("UTC");
  system_time_zone zone;
  local_time_cache cache(zone);
  local_fields f;
  struct {
    int64_t t;
    bool listed;
    int year;
  } cases[] = {
      {-62167219200, true, 0},        // 0000-01-01 00:00:00
      {-62167219201, false, 0},       // a second before
      {253402300799, true, 9999},     // 9999-12-31 23:59:59
      {253402300800, false, 0},       // 10000-01-01
      {INT64_MAX, false, 0},
      {INT64_MIN, false, 0},
      {2147483648, true, 2038},       // past the 32-bit range
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cache.convert(c.t, f), c.listed) << c.t;
    if (c.listed) {
      EXPECT_EQ(f.year, c.year) << c.t;
    }
  }
}

}  // namespace
}  // namespace zentravo
