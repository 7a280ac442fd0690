/*
 * Appends text to the import file while holding a lock file beside it. append_import_file first
 * constructs an import_lock, which resolves links, derives the lock's path and tries to create it
 * until it succeeds or the wait runs out. The lock object lives through the whole loop of appends,
 * so its destructor removes the lock on each way out. Only a lock that cannot be created stops the
 * append; one that stays taken, or a target that takes none, lets it go on unlocked.
 */
#include "messages/import_lock.h"

#include <chrono>
#include <optional>
#include <thread>

#include "edge/ascii_case.h"
#include "edge/file_lookup.h"
#include "edge/text_format.h"
#include "platform.h"

namespace morvek {

using edge::append_file;
using edge::equal_ignoring_case;
using edge::file_info;
using edge::new_empty_file;
using edge::stat_file;
using edge::write_status;

std::string import_lock_path(const std::string& import_file) {
  std::string::size_type name = import_file.find_last_of("/\\");
  name = name == std::string::npos ? 0 : name + 1;
  // The dot counts only inside the last name: in "fbb.d/mail" it is at 3 and the name starts at 6,
  // so ".lck" is added at the end.
  std::string::size_type dot = import_file.rfind('.');
  if (dot == std::string::npos || dot < name) return import_file + ".lck";
  return import_file.substr(0, dot) + ".lck";
}

import_lock::import_lock(const std::string& import_file, const import_lock_wait& wait,
                         console& screen) {
  // The BBS looks for the lock beside its own file, which a link may name.
  const std::string file = edge::followed_links(import_file);
  path_ = import_lock_path(file);
  std::optional<file_info> target = stat_file(file);
  if (target && !target->regular) return;
  // An import file named like its own lock: removing the lock would delete
  // the messages.
  if (equal_ignoring_case(path_, file)) return;

  // The limit is tested after a try, so 3 seconds give four tries and three pauses, and a lock
  // released during the last pause is still taken. With 0 there is one try and no pause.
  for (int waited = 0;; ++waited) {
    std::string reason;
    switch (create_lock_file(path_, guard_, reason)) {
      case lock_creation::created:
        held_ = true;
        return;
      case lock_creation::failed:
        cannot_create_ = true;
        failure_ = "cannot create the lock " + path_ + " of the import file: " + reason;
        return;
      case lock_creation::exists:
        break;
    }
    if (waited == wait.seconds) break;
    if (wait.pause)
      wait.pause();
    else
      std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  screen.printf("\nAttesi %d secondi la rimozione di %s: scrivo comunque\n", wait.seconds,
                path_.c_str());
}

import_lock::~import_lock() {
  // A lock that another holder left in place after the wait must survive this object.
  if (held_) guard_.remove_now(path_);
}

write_status append_import_file(const std::string& import_file, std::string_view text,
                                new_empty_file if_empty, const import_lock_context& context,
                                std::string* failure) {
  return append_import_file(import_file, edge::whole_text(text), if_empty, context, failure);
}

write_status append_import_file(const std::string& import_file, const edge::text_source& text,
                                new_empty_file if_empty, const import_lock_context& context,
                                std::string* failure) {
  import_lock lock(import_file, context.wait, context.screen);
  if (lock.cannot_create()) {
    if (failure != nullptr) *failure = lock.failure();
    return write_status::open_failed;
  }
  constexpr int most_appends = 3;
  for (int appends = 1;; ++appends) {
    edge::appended_file written;
    write_status status = append_file(import_file, text, if_empty, failure, &written);
    // An empty text leaves nothing for an import to delete, so it needs no check and no second
    // append.
    if (status != write_status::ok || text.empty()) return status;
    if (context.after_append) context.after_append();
    if (written.still_named()) return write_status::ok;
    if (appends == most_appends) {
      if (failure != nullptr)
        *failure = edge::strprintf("appending to %s: the file was deleted after each of %d appends",
                                   edge::followed_links(import_file).c_str(), most_appends);
      return write_status::write_failed;
    }
  }
}

}  // namespace morvek
