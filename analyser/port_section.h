// The report section of one radio port, and the speed estimate.
#pragma once

#include <cstdint>

namespace morvek {

// Theoretical bits per second of `bytes` moved in `minutes`: bytes per
// minute divided by 8, at least 1, and 0 once it passes 9999.
int32_t bps_estimate(int64_t bytes, int64_t minutes);

}  // namespace morvek
