// One run of the extractor: banner, command line, period, then the listing
// of STATIS.DAT into the output file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console.h"
#include "edge/clock.h"
#include "keyboard.h"
#include "local_time.h"

namespace zentravo {

struct extractor_platform {
  console& screen;
  const edge::clock_source& clock;
  const time_zone& zone;
  // The keyboard for the listing, opened when the listing starts and closed
  // when it ends.
  std::function<std::unique_ptr<keyboard>()> open_keyboard;
  // Where STATIS.DAT is looked for and relative output names are created:
  // the current directory in the program, a temporary one in tests.
  std::string directory = ".";
};

// The exit code: 0 at the end of a run (also after Esc, and when automatic
// mode runs on another day), 1 after the usage text or when a file cannot be
// opened, created, read or written.
int run_extractor(const std::vector<std::string>& arguments, extractor_platform& platform);

}  // namespace zentravo
