// The table of what a signal undoes, the same on every system; the handlers
// are in the file of each system.
#include "edge/signal_cleanup.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "edge/signal_cleanup_table.h"

namespace edge {

namespace signal_cleanup_detail {

cleanup_table cleanup;

bool anything_registered() {
  if (cleanup.terminal_registered.load()) return true;
  for (const file_slot& slot : cleanup.files)
    if (slot.state.load() != slot_free) return true;
  return false;
}

void remove_registered_files() {
  // Before the slots are looked at: a thread claims its slot before it
  // looks at this, so either the slot is seen here (and waited for) or the
  // thread sees this and makes no file.
  cleanup.closing.store(1);
  for (file_slot& slot : cleanup.files) {
    // A slot being changed is so for the length of a system call or two, on
    // a thread that is not this one: it ends armed (its file made) or free.
    // Waited for a second at most, so that no handler ever hangs.
    int state = slot.state.load(std::memory_order_acquire);
    for (int waits = 0; state == slot_changing && waits < 10000; ++waits) {
      pause_briefly();
      state = slot.state.load(std::memory_order_acquire);
    }
    if (state == slot_armed && slot.state.compare_exchange_strong(state, slot_claimed))
      remove_file(slot.path);
  }
}

void reopen_after_signal() { cleanup.closing.store(0); }

}  // namespace signal_cleanup_detail

using namespace signal_cleanup_detail;

namespace {

bool fits(const std::string& path) { return !path.empty() && path.size() < path_room; }

// Within a table_change: a free slot, marked as being changed (so that a
// handler on another thread waits for it); -1 when the table is full.
int claim_slot() {
  for (int i = 0; i < slot_count; ++i) {
    int expected = slot_free;
    if (cleanup.files[i].state.compare_exchange_strong(expected, slot_changing)) return i;
  }
  return -1;
}

// Within a table_change: the slot claimed holds `path` from now on, or is
// given back when there is none.
void settle_slot(int slot, const std::string* path) {
  file_slot& s = cleanup.files[slot];
  if (path == nullptr) {
    s.state.store(slot_free, std::memory_order_release);
    return;
  }
  std::memcpy(s.path, path->c_str(), path->size() + 1);
  s.order = cleanup.next_order++;
  s.state.store(slot_armed, std::memory_order_release);
  update_handlers(true);
}

// Within a table_change. A slot that a handler claimed stays its own.
void free_slot(int slot) {
  int expected = slot_armed;
  cleanup.files[slot].state.compare_exchange_strong(expected, slot_free);
  update_handlers(anything_registered());
}

}  // namespace

void removal_on_signal::arm(const std::string& path) {
  create_and_arm([&path](std::string& registered) {
    registered = path;
    return true;
  });
}

bool removal_on_signal::create_and_arm(const std::function<bool(std::string& path)>& create) {
  disarm();
  std::string path;
  bool created;
  {
    // The slot is taken before the file is made, so that a handler on
    // another thread waits for the file's name rather than miss it.
    table_change change;
    const int slot = claim_slot();
    if (cleanup.closing.load() != 0) {
      // A signal is ending the program: the file is not made.
      if (slot >= 0) settle_slot(slot, nullptr);
      return false;
    }
    created = create(path);
    const bool kept = slot >= 0 && created && fits(path);
    if (slot >= 0) settle_slot(slot, kept ? &path : nullptr);
    slot_ = kept ? slot + 1 : 0;
  }
  if (slot_ != 0 && cleanup.hook != nullptr) cleanup.hook(path.c_str());
  return created;
}

void removal_on_signal::disarm() {
  if (slot_ == 0) return;
  table_change change;
  free_slot(slot_ - 1);
  slot_ = 0;
}

void removal_on_signal::remove_now(const std::string& path) {
  table_change change;
  if (slot_ == 0) {
    remove_file(path.c_str());
    return;
  }
  // Marked as being changed from before the removal to the slot's freeing:
  // a handler on another thread neither removes the file a second time
  // (perhaps a new one of that name, made by the BBS meanwhile) nor misses
  // it.
  file_slot& s = cleanup.files[slot_ - 1];
  int expected = slot_armed;
  const bool held = s.state.compare_exchange_strong(expected, slot_changing);
  remove_file(path.c_str());
  if (held) s.state.store(slot_free, std::memory_order_release);
  update_handlers(anything_registered());
  slot_ = 0;
}

std::vector<std::string> files_removed_on_signal() {
  std::vector<std::pair<long, std::string>> found;
  {
    table_change change;
    for (const file_slot& slot : cleanup.files)
      if (slot.state.load() == slot_armed) found.emplace_back(slot.order, slot.path);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& entry : found) paths.push_back(std::move(entry.second));
  return paths;
}

void set_registration_hook(registration_hook hook) { cleanup.hook = hook; }

}  // namespace edge
