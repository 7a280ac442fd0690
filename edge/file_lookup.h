// Files found by name and told apart: the names of a directory, a name that
// the BBS or the sysop may have written in another letter case, and what
// tells two names of one file from two files.
//
// A directory is given as a path that may end in a separator or not; empty
// and "." are the current directory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace edge {

// The names in a directory (without "." and ".."), in ascending byte order;
// empty when the directory cannot be read.
std::vector<std::string> list_directory(const std::string& directory);

// The path of `name` in `directory`: the name alone in the current
// directory, else the two joined with a separator unless the directory ends
// in one (or is a drive such as "C:").
std::string path_in_directory(const std::string& directory, const std::string& name);

struct file_info {
  bool regular = false;  // a regular file, symbolic links followed
  int64_t modified = 0;  // calendar time of the last modification
};
// What the system says of an existing file (links followed); nothing when
// there is none.
std::optional<file_info> stat_file(const std::string& path);

// The name under which `name` is found in `directory`: the exact name when a
// file of that name exists, else the first entry in byte order of the names
// that equals it ignoring ASCII case. Nothing when there is none.
std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name);

// The same as a path (path_in_directory of the name found).
std::optional<std::string> find_file(const std::string& directory, const std::string& name);

// What tells two names of one file apart from two files: the device and the
// inode, or on Windows the volume and the file index.
struct file_identity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const file_identity& other) const {
    return device == other.device && inode == other.inode;
  }
  bool operator!=(const file_identity& other) const { return !(*this == other); }
};
// The identity of an existing file or directory, links followed.
std::optional<file_identity> identity_of(const std::string& path);

// Whether two paths name the same existing file or directory, however they
// are spelt (links followed, another name of the same file).
bool same_file(const std::string& a, const std::string& b);

}  // namespace edge
