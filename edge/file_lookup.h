// Finding a file that the BBS names itself on a file system that tells
// letter case apart.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentravo {

// Whether `a` and `b` are equal when ASCII letters are taken in either case.
bool equal_ignoring_case(std::string_view a, std::string_view b);

// The name under which `name` is found in `directory`: the exact name when
// it exists, else the first entry, in byte order of the names, that equals it
// ignoring ASCII case. Nothing when there is none.
std::optional<std::string> find_ignoring_case(const std::string& directory,
                                              const std::string& name);

// Whether the two paths name the same existing directory, however they are
// spelt (links followed).
bool same_directory(const std::string& a, const std::string& b);

}  // namespace zentravo
