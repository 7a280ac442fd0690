// The system calls under output files, which differ between POSIX
// (output_file_posix.cc) and Windows (output_file_windows.cc). A file is
// held by a handle: a file descriptor on POSIX, a HANDLE on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace edge::file_calls {

using handle = std::intptr_t;
constexpr handle no_file = -1;

// The file a path names once symbolic links are followed. A link that names
// no file yet gives the path it names, so that the file is made there; a
// path that is no link, or a loop of links, gives the path itself.
std::string resolved_target(const std::string& path);

// A link on the way to `path` that must not be followed: one that another
// user may have planted to make the program write a file of its own
// choice. That is a link in a folder that someone other than the link's
// owner may write, whose owner is neither root, nor the folder's owner, nor
// the user that runs the program; every link on the way counts, of a chain
// and in place of a folder alike (the kernel's protected_symlinks does as
// much for sticky folders only).
struct refused_link {
  std::string link;    // empty: none on the way
  std::string reason;  // why, as a message says it
  // False when the way met no link at all: then `path` is its own target,
  // and resolved_target need not look at it again.
  bool any_link = true;
};
refused_link planted_link(const std::string& path);

// The directory a file is made in, as a message names it.
std::string directory_of(const std::string& path);

// The system's reason for the failure of the call just made (errno, or on
// Windows the last error), and the text of a POSIX error number.
std::string system_reason();
std::string reason_of(int posix_error);

// The system's reason why no new file can be made in `directory`; empty
// when one can.
std::string directory_refusal(const std::string& directory);

enum class target_kind {
  missing,    // nothing of that name yet
  regular,    // a regular file that may be replaced
  read_only,  // a regular file that may not be written
  directory,
  input,      // the very file that the input is open on
  device,     // anything else: a device, a pipe
};
// What the target of an output is now; `input_fd` is the descriptor of the
// input that the output may never replace, -1 for none.
target_kind kind_of(const std::string& target, int input_fd);

// Opens an existing device or pipe for writing; never through a link.
handle open_in_place(const std::string& target);

// A new file beside `target`, with a name no other file has, in `temp`. It
// gets the owner, group and mode of the target when there is one (the
// owner and group as far as the system lets; `mode_kept` false when the
// mode could not be given), else those of a file created anew.
handle create_temporary(const std::string& target, std::string& temp, bool& mode_kept);

// Opens a file to append to, creating it when missing (then `created`);
// never through a link, so that none planted since the path was looked at
// is followed.
handle open_for_append(const std::string& path, bool& created);

// The length of a disk file, to cut it back to after a failed append; -1 for
// anything else.
int64_t length_of(handle file);
void cut_back(handle file, int64_t length);

// Writes all of `data` (on Windows every LF as CR LF); false on any failure,
// also when the system takes nothing more (system_reason() then tells an
// input/output error).
bool write_all(handle file, const char* data, std::size_t size);

// Makes what was written durable, before the file takes a name.
bool sync(handle file);
// Asks the system to begin writing `length` bytes from `offset` to the
// disk now, without waiting: the sync at the end then has little left to
// wait for. A hint only (nothing on systems without it); what fails is told
// by the sync.
void start_writeback(handle file, int64_t offset, int64_t length);
bool close(handle file);
bool rename_over(const std::string& temp, const std::string& target);
void remove(const std::string& path);

// A second handle of an open file, held after the first is closed; no_file
// when there is none.
handle duplicate(handle file);
// Whether `path` (links followed) names the open `file`, and that file has
// not been deleted.
bool names_file(const std::string& path, handle file);

}  // namespace edge::file_calls
