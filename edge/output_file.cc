// Output files, the same on every system; the calls beneath them are in
// output_file_posix.cc and output_file_windows.cc.
#include "edge/output_file.h"

#include <cerrno>
#include <cstring>

#include "edge/file_lookup.h"
#include "edge/output_file_calls.h"

namespace edge {

using file_calls::no_file;
using file_calls::reason_of;
using file_calls::target_kind;

output_file::output_file(std::size_t buffer_size)
    : buffer_(buffer_size < 4096 ? 4096 : buffer_size), file_(no_file) {}

output_file::~output_file() { abandon(); }

void output_file::fail(const std::string& what) {
  if (failure_.empty()) failure_ = what;
  failed_ = true;
}

bool output_file::create(const std::string& path, int input_fd) {
  if (path.empty()) {
    failure_ = "no file name given";
    return false;
  }
  const file_calls::refused_link planted = file_calls::planted_link(path);
  if (!planted.link.empty()) {
    failure_ = planted.reason;
    refused_ = true;
    return false;
  }
  target_ = planted.any_link ? file_calls::resolved_target(path) : path;
  const target_kind kind = file_calls::kind_of(target_, input_fd);
  switch (kind) {
    case target_kind::input:
      failure_ = "cannot replace " + target_ + ": it is the file being read";
      return false;
    case target_kind::directory:
      failure_ = "cannot replace " + target_ + ": " + reason_of(EISDIR);
      return false;
    // A file that may not be written is not replaced behind its back.
    case target_kind::read_only:
      failure_ = "cannot replace " + target_ + ": " + reason_of(EACCES);
      return false;
    case target_kind::device:
      file_ = file_calls::open_in_place(target_);
      if (file_ == no_file) failure_ = "cannot open " + target_ + ": " + system_reason();
      return file_ != no_file;
    case target_kind::missing:
    case target_kind::regular:
      break;
  }
  bool mode_kept = true;
  written_ = written_back_ = 0;
  // Known to the signal cleanup from its first moment.
  temp_guard_.create_and_arm([&](std::string& registered) {
    file_ = file_calls::create_temporary(target_, temp_, mode_kept);
    registered = temp_;
    return file_ != no_file;
  });
  if (file_ == no_file) {
    // Beside a target that does not exist yet, only a directory that takes
    // no new file refuses it: the target could not be created either.
    failure_ =
        "cannot create a file in " + file_calls::directory_of(target_) + ": " + system_reason();
    temp_.clear();
    return false;
  }
  if (!mode_kept) fail("cannot give " + temp_ + " the mode of " + target_ + ": " + system_reason());
  return true;
}

void output_file::write(const char* data, std::size_t size) {
  if (failed_) return;
  if (size > buffer_.size() - used_) {
    write_out(buffer_.data(), used_);
    used_ = 0;
    if (size >= buffer_.size()) {
      write_out(data, size);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void output_file::write_out(const char* data, std::size_t size) {
  if (!failed_ && size > 0 && !file_calls::write_all(file_, data, size))
    fail("writing " + target_ + ": " + system_reason());
  if (failed_ || temp_.empty()) return;
  // A temporary file is synced before it takes its name: what is written
  // of it goes to the disk from here on, a few MiB at a time, so that the
  // sync waits for the last of it only (the data file of a week of a
  // million lines, 10.7 MB, waited 6 ms for it, the run waited for that).
  written_ += static_cast<int64_t>(size);
  if (written_ - written_back_ >= writeback_step) {
    file_calls::start_writeback(file_, written_back_, written_ - written_back_);
    written_back_ = written_;
  }
}

bool output_file::flush() {
  if (file_ == no_file) return false;
  write_out(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

bool output_file::complete() {
  if (completed_) return !failed_;
  if (file_ == no_file) return false;
  bool ok = flush();
  // On the disk before it takes the name, so that a crash of the system
  // cannot leave an empty file in place of the earlier one.
  if (ok && !temp_.empty() && !file_calls::sync(file_)) {
    fail("writing " + target_ + " to the disk: " + system_reason());
    ok = false;
  }
  // A file system may report a full disk only when the file is closed.
  if (!file_calls::close(file_) && ok) {
    fail("closing " + target_ + ": " + system_reason());
    ok = false;
  }
  file_ = no_file;
  completed_ = true;
  if (!ok) {
    failed_ = true;
    abandon();
  }
  return ok;
}

bool output_file::commit() {
  if (!complete()) return false;
  if (temp_.empty()) return true;
  if (!file_calls::rename_over(temp_, target_)) {
    fail("cannot rename " + temp_ + " to " + target_ + ": " + system_reason());
    abandon();
    return false;
  }
  temp_.clear();
  temp_guard_.disarm();
  return true;
}

bool output_file::in_place() const { return file_ != no_file && temp_.empty(); }

void output_file::drop() {
  abandon();
  used_ = 0;
  failed_ = refused_ = completed_ = false;
  failure_.clear();
  target_.clear();
}

void output_file::abandon() {
  if (file_ != no_file) {
    file_calls::close(file_);
    file_ = no_file;
  }
  if (!temp_.empty()) {
    temp_guard_.remove_now(temp_);
    temp_.clear();
  }
  temp_guard_.disarm();
}

namespace {

void tell(std::string* failure, const std::string& what) {
  if (failure != nullptr) *failure = what;
}

}  // namespace

write_status replace_file(const std::string& path, std::string_view text, std::string* failure) {
  // The text is written in one piece: the buffer is the smallest there is.
  output_file out(0);
  if (!out.create(path)) {
    tell(failure, out.failure());
    return out.refused() ? write_status::write_failed : write_status::open_failed;
  }
  out.write(text.data(), text.size());
  if (out.commit()) return write_status::ok;
  tell(failure, out.failure());
  return write_status::write_failed;
}

write_status append_file(const std::string& path, std::string_view text, new_empty_file if_empty,
                         std::string* failure, appended_file* appended) {
  return append_file(path, whole_text(text), if_empty, failure, appended);
}

write_status append_file(const std::string& path, const text_source& source,
                         new_empty_file if_empty, std::string* failure, appended_file* appended) {
  if (appended != nullptr) appended->release();
  if (path.empty()) {
    tell(failure, "no file name given");
    return write_status::open_failed;
  }
  const file_calls::refused_link planted = file_calls::planted_link(path);
  if (!planted.link.empty()) {
    tell(failure, planted.reason);
    return write_status::write_failed;
  }
  // Through a link, also one whose file the BBS has just deleted: the file
  // is made where the link points, and the link stays.
  const std::string target = planted.any_link ? file_calls::resolved_target(path) : path;
  bool created = false;
  const file_calls::handle file = file_calls::open_for_append(target, created);
  if (file == no_file) {
    tell(failure, "cannot open " + target + " to append to it: " + system_reason());
    return write_status::open_failed;
  }
  // A file made just now is empty.
  const int64_t old_length = created ? 0 : file_calls::length_of(file);
  // No sync here: a run may append to thousands of per-user files, and a
  // full disk is reported by the write itself. Small pieces are gathered,
  // a large one goes as it is.
  constexpr std::size_t gathered = 256 * 1024;
  std::string buffer;
  bool written = true;
  std::string why;
  auto write_out = [&](std::string_view piece) {
    written = file_calls::write_all(file, piece.data(), piece.size());
    if (!written) why = "appending to " + target + ": " + system_reason();
    return written;
  };
  bool ok = source.write_to(
      [&](std::string_view piece) {
        if (!written) return false;
        if (buffer.size() + piece.size() <= gathered) {
          buffer.append(piece);
          return true;
        }
        if (!buffer.empty() && !write_out(buffer)) return false;
        buffer.clear();
        if (piece.size() >= gathered) return write_out(piece);
        buffer.append(piece);
        return true;
      },
      why);
  if (ok && written && !buffer.empty()) write_out(buffer);
  ok = ok && written;
  if (!ok) tell(failure, why);
  // Cut back to what was there, so no half message is left behind.
  if (!ok && old_length >= 0) file_calls::cut_back(file, old_length);
  // Held beyond the close, which reports its own failures.
  const file_calls::handle kept =
      ok && appended != nullptr ? file_calls::duplicate(file) : file_calls::no_file;
  if (!file_calls::close(file) && ok) {
    tell(failure, "closing " + target + ": " + system_reason());
    ok = false;
  }
  const bool removed =
      created && (!ok || (source.empty() && if_empty == new_empty_file::remove));
  if (removed) file_calls::remove(target);
  if (kept != file_calls::no_file) {
    if (ok && !removed) {
      appended->file_ = kept;
      appended->path_ = path;
    } else {
      file_calls::close(kept);
    }
  }
  return ok ? write_status::ok : write_status::write_failed;
}

appended_file::~appended_file() { release(); }

void appended_file::release() {
  if (file_ != file_calls::no_file) file_calls::close(file_);
  file_ = file_calls::no_file;
  path_.clear();
}

bool appended_file::still_named() const {
  return file_ != file_calls::no_file && file_calls::names_file(path_, file_);
}

bool file_exists(const std::string& path) { return stat_file(path).has_value(); }

std::string followed_links(const std::string& path) {
  file_calls::refused_link planted = file_calls::planted_link(path);
  return planted.link.empty() ? file_calls::resolved_target(path) : planted.link;
}

std::string system_reason() { return file_calls::system_reason(); }

std::string new_file_refusal(const std::string& path) {
  if (file_calls::refused_link planted = file_calls::planted_link(path); !planted.link.empty())
    return planted.reason;
  const std::string directory = file_calls::directory_of(file_calls::resolved_target(path));
  const std::string reason = file_calls::directory_refusal(directory);
  return reason.empty() ? reason : "cannot create a file in " + directory + ": " + reason;
}

}  // namespace edge
