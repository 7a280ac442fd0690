// zentravo: lists a month of the BBS's connection records (STATIS.DAT) as a
// table in STATIS.LOG.
#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "edge/clock.h"
#include "edge/standard_error.h"
#include "extractor_run.h"
#include "keyboard.h"
#include "local_time.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  zentravo::stdout_console screen;
  // A failure's line on a line of its own where both streams meet.
  edge::error_console failures(screen);
  edge::system_clock clock;
  zentravo::system_time_zone zone;
  zentravo::extractor_platform platform{
      screen, clock, zone, [] { return zentravo::open_terminal_keyboard(0); }, ".", &failures};
  return zentravo::run_catching([&] { return zentravo::run_extractor(arguments, platform); },
                                screen, &failures);
}
