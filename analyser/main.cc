// morvek: the activity report of an FBB BBS from its weekly logs.
//
// The one boundary of the program: every failure arrives here as an
// exception, is shown on standard output, says what was tried and why on
// standard error, and ends the run with exit code 1.
#include <cstdio>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console/stream_console.h"
#include "edge/clock.h"
#include "edge/standard_error.h"
#include "errors.h"
#include "messages/import_lock.h"
#include "platform.h"
#include "run.h"
#include "state.h"

// The folder of the system-wide configuration, and how long an append
// waits for the BBS's lock of its import file: build settings.
#ifndef MORVEK_SYSTEM_CONFIG_DIR
#define MORVEK_SYSTEM_CONFIG_DIR ""
#endif
#ifndef MORVEK_IMPORT_LOCK_WAIT_SECONDS
#define MORVEK_IMPORT_LOCK_WAIT_SECONDS 60
#endif

namespace {

void show(morvek::console* screen, std::string_view text) {
  if (screen != nullptr)
    screen->print(text);
  else
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// After the message on standard output, so that the two come in order on a
// terminal, and on a line of its own where both streams meet.
void tell(morvek::console* screen, edge::console* errors, const std::string& line) {
  if (line.empty()) return;
  if (screen) screen->flush();
  std::fflush(stdout);
  if (errors)
    errors->print(line);
  else
    std::fputs(line.c_str(), stderr);
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // One heap for every thread: the scan fills its tables on threads of its
  // own, and a heap of each would keep what it freed as the lists grew
  // from the writers after it (the port of half a million stations peaked
  // 16 MB higher, the week of a million lines 2 MB). The threads allocate
  // seldom, so they hardly ever wait for one another there.
  mallopt(M_ARENA_MAX, 1);
#endif
  std::unique_ptr<morvek::console> screen;
  // Standard error: the warnings and the line of a failure.
  std::unique_ptr<edge::error_console> errors;
  try {
    screen = morvek::make_stdout_console();
    errors = std::make_unique<edge::error_console>(*screen);
    edge::system_clock clock;
    const char* config_variable = std::getenv("MORVEK_CFG");
    morvek::import_lock_wait lock_wait;
    lock_wait.seconds = MORVEK_IMPORT_LOCK_WAIT_SECONDS;
    morvek::run_environment environment{
        *screen,
        clock,
        morvek::own_executable_path(argc > 0 ? argv[0] : "morvek"),
        config_variable != nullptr ? config_variable : "",
        MORVEK_SYSTEM_CONFIG_DIR,
        lock_wait,
        errors.get()};
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto state = std::make_unique<morvek::run_state>();
    morvek::run(*state, args, environment);
    screen->flush();
    return 0;
  } catch (const morvek::fatal_error& failure) {
    show(screen.get(), failure.what());
    tell(screen.get(), errors.get(), morvek::failure_line(failure));
  } catch (const std::bad_alloc&) {
    show(screen.get(), "Errore allocazione memoria.\n");
    tell(screen.get(), errors.get(), "morvek: out of memory\n");
  } catch (const std::exception& error) {
    // Not a failure the program knows of; still an orderly end.
    show(screen.get(), "\nErrore interno\n\x07\n");
    tell(screen.get(), errors.get(), std::string("morvek: internal error: ") + error.what() + "\n");
  } catch (...) {
    show(screen.get(), "\nErrore interno\n\x07\n");
    tell(screen.get(), errors.get(), "morvek: internal error\n");
  }
  if (screen) screen->flush();
  std::fflush(stdout);
  return 1;
}
