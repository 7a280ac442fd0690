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
  // Where the one line of a failure goes, "zentravo: " and what was tried
  // with the system's reason: standard error in the program; none when
  // null.
  console* failures = nullptr;
};

// The exit code: 0 at the end of a run (also after Esc, when automatic mode
// runs on another day, and after --help and --version), 1 after the usage text or when a file cannot be
// opened, created, read or written.
int run_extractor(const std::vector<std::string>& arguments, extractor_platform& platform);

// Runs `body` and gives its exit code; an exception that escapes it ends the
// run with a message on `screen`, its line on `failures` and exit code 1.
// Only an allocation failure is "Errore allocazione memoria.".
int run_catching(const std::function<int()>& body, console& screen, console* failures);

}  // namespace zentravo
