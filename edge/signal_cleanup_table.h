// The table behind signal_cleanup.h, shared by its common part
// (signal_cleanup.cc) and the side of each system (signal_cleanup_posix.cc,
// signal_cleanup_windows.cc), which holds the handlers and the terminal's
// mode.
//
// Threads may register files at the same time, and the handler may run on
// any thread, also while another one changes the table. So the changes are
// made one at a time (under a mutex, which the handler never takes), and
// each slot says by an atomic state what it holds: the handler removes only
// a file whose slot is armed, claiming it first, and waits out a slot that
// a thread is changing (that thread holds the signals back meanwhile, so it
// is not the one the handler runs on, and it finishes its change).
#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <mutex>

#include "edge/signal_cleanup.h"

namespace edge::signal_cleanup_detail {

// Room for the files a run has registered at one time: a temporary file or
// two of its own and of the outputs made beside it on other threads, and a
// lock.
constexpr int slot_count = 8;
constexpr std::size_t path_room = 4096 + 64;

enum slot_state : int {
  slot_free = 0,
  slot_changing = 1,  // a thread is making its file or removing it
  slot_armed = 2,     // the handler removes the file at `path`
  slot_claimed = 3,   // the handler has it: never used again
};

static_assert(ATOMIC_INT_LOCK_FREE == 2, "the handler reads the slots without a lock");

struct file_slot {
  std::atomic<int> state{slot_free};
  long order = 0;  // of the registration, for the tests' list
  char path[path_room] = {};
};

struct cleanup_table {
  file_slot files[slot_count];
  std::atomic<int> terminal_registered{0};
  // Set by the handler before it looks at the slots: from then on no thread
  // makes a file to register (the program is ending), so that none is made
  // behind the handler's back.
  std::atomic<int> closing{0};
  long next_order = 1;
  registration_hook hook = nullptr;
  std::mutex changes;  // one change of the table at a time; never in the handler
};

// Constant-initialized, so that it is there before any handler can run.
extern cleanup_table cleanup;

// Whether a file or the terminal is registered now.
bool anything_registered();

// The system's side. While held, no handler of the cleanup can run on the
// calling thread, so that its change is never cut in half there. Not
// nested; only within a table_change.
void hold_signals();
void release_signals();
// The handlers are there when `needed`, the earlier actions back when not.
// Called within a table_change.
void update_handlers(bool needed);
// Removes a file, as the handler does.
void remove_file(const char* path);
// A moment's wait of the handler for a slot being changed on another
// thread; async-signal-safe.
void pause_briefly();

// The handler's part for the files: each armed file removed once, whatever
// the thread, and no more made to be registered.
void remove_registered_files();
// The handler's end when the signal does not end the program (its earlier
// action was a handler of the program's own): files may be made again.
void reopen_after_signal();

// A change of the table: one thread at a time, with the signals held back
// on it.
class table_change {
 public:
  table_change() : lock_(cleanup.changes) { hold_signals(); }
  ~table_change() { release_signals(); }
  table_change(const table_change&) = delete;
  table_change& operator=(const table_change&) = delete;

 private:
  std::lock_guard<std::mutex> lock_;
};

}  // namespace edge::signal_cleanup_detail
