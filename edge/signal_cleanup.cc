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
  if (cleanup.terminal_registered) return true;
  for (const file_slot& slot : cleanup.files)
    if (slot.used) return true;
  return false;
}

}  // namespace signal_cleanup_detail

using namespace signal_cleanup_detail;

namespace {

bool fits(const std::string& path) { return !path.empty() && path.size() < path_room; }

// With the signals held: the token of a new slot for `path`, 0 when the
// table is full.
long take_slot(const std::string& path) {
  for (file_slot& slot : cleanup.files) {
    if (slot.used) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.token = cleanup.next_token++;
    slot.used = 1;
    update_handlers(true);
    return slot.token;
  }
  return 0;
}

// With the signals held.
void free_slot(long token) {
  for (file_slot& slot : cleanup.files)
    if (slot.used && slot.token == token) slot.used = 0;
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
  hold_signals();
  const bool created = create(path);
  if (created && fits(path)) token_ = take_slot(path);
  release_signals();
  if (token_ != 0 && cleanup.hook != nullptr) cleanup.hook(path.c_str());
  return created;
}

void removal_on_signal::disarm() {
  if (token_ == 0) return;
  hold_signals();
  free_slot(token_);
  release_signals();
  token_ = 0;
}

void removal_on_signal::remove_now(const std::string& path) {
  hold_signals();
  remove_file(path.c_str());
  if (token_ != 0) free_slot(token_);
  release_signals();
  token_ = 0;
}

std::vector<std::string> files_removed_on_signal() {
  std::vector<std::pair<long, std::string>> found;
  hold_signals();
  for (const file_slot& slot : cleanup.files)
    if (slot.used) found.emplace_back(slot.token, slot.path);
  release_signals();
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  for (auto& entry : found) paths.push_back(std::move(entry.second));
  return paths;
}

void set_registration_hook(registration_hook hook) { cleanup.hook = hook; }

}  // namespace edge
