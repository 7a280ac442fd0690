// The BBS's lock beside its message import file.
//
// The BBS looks at its import file once a minute, imports every message in
// it and deletes it. It leaves the file alone while a lock file exists
// beside it, named like it with its extension replaced by ".lck" (mail.in:
// mail.lck), and removes such a lock once it is older than five minutes. A
// message appended while the BBS reads the file could be deleted with it, so
// every append holds the lock: created exclusively before, removed right
// after, also on failure and when a signal (Ctrl-C, a hang-up, kill) ends
// the run meanwhile (edge/signal_cleanup.h). An import file reached through
// a link has its lock beside the file the link names, where the BBS looks.
//
// The exclusive creation differs between POSIX and Windows:
// import_lock_posix.cc and import_lock_windows.cc.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "edge/output_file.h"
#include "edge/signal_cleanup.h"

namespace morvek {

// The lock of `import_file`: its last name with the extension replaced by
// ".lck", or with ".lck" added when it has none.
std::string import_lock_path(const std::string& import_file);

// How long an append waits for a lock that is there already: a try a
// second, at most `seconds` seconds, then the append goes on without it.
struct import_lock_wait {
  int seconds = 60;
  // One second's wait between two tries; empty: the real second.
  std::function<void()> pause;
};

class import_lock {
 public:
  // Takes the lock of `import_file`, waiting for it as `wait` says; when
  // the wait is over without it, says so in one line on `screen`. A device
  // or a pipe is not the BBS's file and takes no lock.
  import_lock(const std::string& import_file, const import_lock_wait& wait, console& screen);
  // Removes the lock if this object holds it.
  ~import_lock();
  import_lock(const import_lock&) = delete;
  import_lock& operator=(const import_lock&) = delete;

  bool held() const { return held_; }
  // The lock could not be created because its directory takes no new file
  // (it is missing, read-only or full): the import file cannot be written
  // there either. failure() then says why.
  bool cannot_create() const { return cannot_create_; }
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  bool held_ = false;
  bool cannot_create_ = false;
  std::string failure_;
  edge::removal_on_signal guard_;
};

// What the appends to the import file of a run need for the lock.
struct import_lock_context {
  console& screen;
  import_lock_wait wait;
  // Called after each append while the lock is held; empty: nothing. A test
  // deletes the file there, as an import of the BBS under way would.
  std::function<void()> after_append = {};
};

// Appends `text` to the import file as append_file does, holding its lock.
// An import of the BBS that began before the lock was taken deletes the
// file when it is done, maybe after the append: so once the text is
// appended, still under the lock, the path must still name the file
// written; when it does not, the text is written again to the file made
// anew, up to three appends in all. A lock that cannot be created gives
// open_failed, as the import file would. On failure `failure`, when given,
// says what was tried and why it failed.
edge::write_status append_import_file(const std::string& import_file, std::string_view text,
                                      edge::new_empty_file if_empty,
                                      const import_lock_context& context,
                                      std::string* failure = nullptr);
// The same with a text made in pieces as it is written (each append of it
// asks `text` for it again).
edge::write_status append_import_file(const std::string& import_file,
                                      const edge::text_source& text,
                                      edge::new_empty_file if_empty,
                                      const import_lock_context& context,
                                      std::string* failure = nullptr);

// The system's side.
enum class lock_creation { created, exists, failed };

// Creates the lock file exclusively, registered with `guard` from its first
// moment, so that a signal that ends the program removes it first. On
// failure `reason` is the system's reason.
lock_creation create_lock_file(const std::string& path, edge::removal_on_signal& guard,
                               std::string& reason);

}  // namespace morvek
