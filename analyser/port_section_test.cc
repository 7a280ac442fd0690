#include "port_section.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace morvek {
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

}  // namespace
}  // namespace morvek
