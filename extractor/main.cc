// zentravo: lists a month of the BBS's connection records (STATIS.DAT) as a
// table in STATIS.LOG.
#include <string>
#include <vector>

#include "console.h"
#include "edge/clock.h"
#include "extractor_run.h"
#include "interrupt_cleanup.h"
#include "keyboard.h"
#include "local_time.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  zentravo::install_interrupt_cleanup();
  zentravo::stdout_console screen;
  edge::system_clock clock;
  zentravo::system_time_zone zone;
  zentravo::extractor_platform platform{
      screen, clock, zone, [] { return zentravo::open_terminal_keyboard(0); }, "."};
  try {
    return zentravo::run_extractor(arguments, platform);
  } catch (...) {
    // Out of memory: nothing was put in place.
    screen.print("Errore allocazione memoria.\n");
    return 1;
  }
}
