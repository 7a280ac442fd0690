// The table behind signal_cleanup.h, shared by its common part
// (signal_cleanup.cc) and the side of each system (signal_cleanup_posix.cc,
// signal_cleanup_windows.cc), which holds the handlers and the terminal's
// mode.
#pragma once

#include <csignal>
#include <cstddef>

#include "edge/signal_cleanup.h"

namespace edge::signal_cleanup_detail {

// Room for the files a run has registered at one time: a temporary file or
// two and a lock.
constexpr int slot_count = 8;
constexpr std::size_t path_room = 4096 + 64;

struct file_slot {
  volatile std::sig_atomic_t used = 0;
  long token = 0;
  char path[path_room] = {};
};

struct cleanup_table {
  file_slot files[slot_count];
  volatile std::sig_atomic_t terminal_registered = 0;
  long next_token = 1;
  registration_hook hook = nullptr;
};

// Constant-initialized, so that it is there before any handler can run.
extern cleanup_table cleanup;

// Whether a file or the terminal is registered now.
bool anything_registered();

// The system's side. While held, no handler of the cleanup can run, so the
// table never shows a half-made change. Not nested.
void hold_signals();
void release_signals();
// The handlers are there when `needed`, the earlier actions back when not.
// Called with the signals held.
void update_handlers(bool needed);
// Removes a file, as the handler does.
void remove_file(const char* path);

}  // namespace edge::signal_cleanup_detail
