// The one way a phase of the run fails: a message for standard output and
// exit code 1. The front end prints the message exactly as given.
#pragma once

#include <stdexcept>
#include <string>

namespace morvek {

class fatal_error : public std::runtime_error {
 public:
  explicit fatal_error(const std::string& message) : std::runtime_error(message) {}
};

// The message of an output file that could not be written, flushed or closed.
std::string write_error_message(const std::string& path);

}  // namespace morvek
