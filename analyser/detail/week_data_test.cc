#include "detail/week_data.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "detail/detail_test_support.h"

namespace morvek {
namespace {

TEST(WeekData, Trial) {
  run_state state;
  sample_settings(state.config);
  scan_text_log(state, read_file(MORVEK_SAMPLE_LOG));
  std::fputs(week_data_json(state).c_str(), stdout);
}

}  // namespace
}  // namespace morvek
