// Output files that are never left half-written.
//
// A file that is replaced is written to a temporary file beside it and
// renamed over it only when complete, so a failure leaves the earlier file as
// it was. An append lands whole or not at all: on failure the file is cut
// back to its length before the append. The text given is written exactly,
// with the platform's text-mode line ends.
#pragma once

#include <string>
#include <string_view>

namespace morvek {

enum class write_status {
  ok,
  open_failed,   // the file (or its temporary file) could not be created
  write_failed,  // writing, flushing or closing failed; nothing was kept
};

// Replaces the file at `path` with `text`. A symbolic link is followed and
// the file it names is replaced. A target that exists and is not a regular
// file (a device, a pipe) is written in place.
write_status replace_file(const std::string& path, std::string_view text);

// What becomes of a file that an append created and left empty.
enum class new_empty_file { remove, keep };

// Appends `text` to the file at `path`, creating it when missing. A file
// created by a failed append is removed again; one created by an empty
// append is removed or kept as `if_empty` says.
write_status append_file(const std::string& path, std::string_view text,
                         new_empty_file if_empty = new_empty_file::remove);

// Whether a file of that name exists (of any type).
bool file_exists(const std::string& path);

}  // namespace morvek
