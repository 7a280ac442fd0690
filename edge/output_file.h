// Output files that are never left half-written.
//
// A file that is replaced is written to a temporary file beside it, flushed
// to the disk and renamed over it only when complete, so a failure leaves the
// earlier file as it was; the new file has the earlier one's mode, and its
// owner and group where the program may give them (as root). A signal that
// ends the program meanwhile removes the temporary file
// (edge/signal_cleanup.h). Symbolic links are followed,
// also a link that names no file yet: the file they name is written, the
// link stays. A target that exists and is not a regular file (a device such
// as /dev/full or /dev/null, a pipe) is written in place. A link that
// another user may have planted is not followed (output_file_calls.h says
// which): the write is refused, so that root never replaces or appends to a
// file of that user's choice. An append lands
// whole or not at all: on failure the file is cut back to its length before
// the append. The text given is written exactly, with the platform's
// text-mode line ends.
//
// A failure is told in two ways: the status, which decides the program's
// message, and a line for the sysop that says what was tried and the
// system's reason ("writing /var/lib/fbb-tools/rapporto.txt: No space left
// on device").
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "edge/signal_cleanup.h"

namespace edge {

// A file written in pieces, through a buffer, that takes the place of its
// target when committed.
class output_file {
 public:
  explicit output_file(std::size_t buffer_size = 256 * 1024);
  ~output_file();  // an uncommitted temporary file is removed
  output_file(const output_file&) = delete;
  output_file& operator=(const output_file&) = delete;

  // Prepares the output at `path`. False when it cannot be created: a
  // directory, a file that may not be written, a directory that takes no new
  // file, or the very file that the descriptor `input_fd` is open on (an
  // output never replaces the input; -1 for none).
  bool create(const std::string& path, int input_fd = -1);

  // Buffered. After a failure nothing more is written; failed() tells.
  void write(const char* data, std::size_t size);

  // Writes out the buffer; false when this or any earlier write failed.
  bool flush();
  bool failed() const { return failed_; }

  // Flushes, closes and puts the file in place; false on any failure, and
  // then the temporary file is gone and the target untouched.
  bool commit();

  // All of commit() but putting the file in place: the file is written out,
  // on the disk and closed, and waits for commit() (or the destructor, which
  // removes it). For a file made ahead of its turn, on another thread: its
  // turn then only renames it. False on any failure, as commit() is then.
  bool complete();

  // Removes what create() made and forgets the failure, as if the object
  // were new: a writer that finds its output going wrong starts it again.
  void drop();
  // Whether the output goes straight to its target (a device or pipe),
  // where what was written cannot be taken back.
  bool in_place() const;

  // What was tried and why it failed, once create, flush or commit has
  // failed; empty before.
  const std::string& failure() const { return failure_; }

  // Whether create refused a link that another user planted: the caller
  // tells it as a file that could not be written.
  bool refused() const { return refused_; }

 private:
  void write_out(const char* data, std::size_t size);
  void fail(const std::string& what);
  void abandon();

  std::vector<char> buffer_;
  std::size_t used_ = 0;
  // Of a temporary file: the bytes written out, and those of them whose
  // writing to the disk was begun (file_calls::start_writeback).
  static constexpr int64_t writeback_step = 2 * 1024 * 1024;
  int64_t written_ = 0, written_back_ = 0;
  std::intptr_t file_;  // the system's handle of the open file
  bool failed_ = false;
  bool refused_ = false;
  bool completed_ = false;  // written out and closed: only the rename is left
  std::string failure_;
  std::string target_;  // the file finally written
  std::string temp_;    // empty when writing in place
  removal_on_signal temp_guard_;
};

enum class write_status {
  ok,
  open_failed,   // the file (or its temporary file) could not be created
  write_failed,  // writing, flushing or closing failed, or the path is a
                 // link that is not followed; nothing was kept
};

// Replaces the file at `path` with `text`. On failure `failure`, when given,
// says what was tried and why it failed.
write_status replace_file(const std::string& path, std::string_view text,
                          std::string* failure = nullptr);

// What becomes of a file that an append created and left empty.
enum class new_empty_file { remove, keep };

// A text made piece by piece as it is written, for one too big to be held
// whole. write_to gives its pieces in order, from the first, to `put`, and
// stops once `put` is false; it is false itself when the text cannot be
// made, `failure` then saying why. It may be asked again for the same text.
class text_source {
 public:
  virtual ~text_source() = default;
  virtual bool write_to(const std::function<bool(std::string_view)>& put,
                        std::string& failure) const = 0;
  virtual bool empty() const = 0;
};

// A text held whole, as its one piece.
class whole_text final : public text_source {
 public:
  explicit whole_text(std::string_view text) : text_(text) {}
  bool write_to(const std::function<bool(std::string_view)>& put, std::string&) const override {
    put(text_);
    return true;
  }
  bool empty() const override { return text_.empty(); }

 private:
  std::string_view text_;
};

class appended_file;

// Appends `text` to the file at `path`, creating it when missing. A file
// created by a failed append is removed again; one created by an empty
// append is removed or kept as `if_empty` says. On failure `failure`, when
// given, says what was tried and why it failed. After an append that kept
// its file, `appended`, when given, holds that file.
write_status append_file(const std::string& path, std::string_view text,
                         new_empty_file if_empty = new_empty_file::remove,
                         std::string* failure = nullptr, appended_file* appended = nullptr);

// The same with the text of `source`, written through a buffer as it is
// made. A source that cannot make its text fails the append as a write that
// fails does (write_failed, the file cut back), `failure` saying why.
write_status append_file(const std::string& path, const text_source& source,
                         new_empty_file if_empty = new_empty_file::remove,
                         std::string* failure = nullptr, appended_file* appended = nullptr);

// The file that an append wrote, held open as long as this object holds it,
// so that no other file can take its identity meanwhile: whether the path of
// the append still names it tells whether someone deleted or replaced the
// file after the append (as the BBS does with its import file).
class appended_file {
 public:
  appended_file() = default;
  ~appended_file();
  appended_file(const appended_file&) = delete;
  appended_file& operator=(const appended_file&) = delete;

  // True when the path of the append still names the file written, and that
  // file has not been deleted; false when nothing is held.
  bool still_named() const;

 private:
  friend write_status append_file(const std::string&, const text_source&, new_empty_file,
                                  std::string*, appended_file*);
  void release();

  std::intptr_t file_ = -1;  // the system's handle of the file written
  std::string path_;
};

// What a file made at `path` is made from: whether a file is there (links
// followed), which one, its kind, mode, owner, length and time, and the
// path itself when it is a link. For a file made ahead of its turn: when
// the state at its turn is the one it was made at, it was made as it would
// be then; else it is made again.
struct output_target {
  bool exists = false;
  bool regular = false;  // a regular file, written beside and renamed
  bool link = false;
  uint64_t device = 0, inode = 0, link_inode = 0;
  uint32_t mode = 0, owner = 0, group = 0;
  int64_t length = 0, modified_ns = 0;
  bool operator==(const output_target& other) const {
    return exists == other.exists && regular == other.regular && link == other.link && device == other.device &&
           inode == other.inode && link_inode == other.link_inode && mode == other.mode &&
           owner == other.owner && group == other.group && length == other.length &&
           modified_ns == other.modified_ns;
  }
  bool operator!=(const output_target& other) const { return !(*this == other); }
};
output_target output_target_of(const std::string& path);

// Whether a file of that name exists (of any type).
bool file_exists(const std::string& path);

// The file that `path` names once symbolic links are followed, also through
// a link that names no file yet; `path` itself when it is no link. A link
// that is not followed is where it ends.
std::string followed_links(const std::string& path);

// The system's reason for the failure of the call just made: errno, or on
// Windows the last error, as text.
std::string system_reason();

// Why no new file could be made at `path` (its links followed), as
// "cannot create a file in DIR: " and the system's reason, when its
// directory does not exist, is no directory or may not be written, or why a
// link on the way is not followed; empty when a file can be made there.
std::string new_file_refusal(const std::string& path);

}  // namespace edge
