// The one way a phase of the run fails: a message for standard output, a
// line for standard error, and exit code 1. The front end prints the message
// exactly as given, then "morvek: " and the detail on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace morvek {

class fatal_error : public std::runtime_error {
 public:
  // `detail` says what was tried and the system's reason, such as
  // "cannot create a file in out: No such file or directory".
  explicit fatal_error(const std::string& message, const std::string& detail = "")
      : std::runtime_error(message), detail_(detail) {}
  const std::string& detail() const { return detail_; }

  // The usage text: it says itself what is wrong, and nothing of the system
  // failed, so it has no line on standard error.
  static fatal_error usage(const std::string& text) {
    fatal_error failure(text);
    failure.usage_ = true;
    return failure;
  }
  bool is_usage() const { return usage_; }

 private:
  std::string detail_;
  bool usage_ = false;
};

// The message of an output file that could not be written, flushed or closed.
std::string write_error_message(const std::string& path);

// The line on standard error for `failure`, line end included: "morvek: " and
// its detail, or, without one, its message made one line; empty for the
// usage text.
std::string failure_line(const fatal_error& failure);

}  // namespace morvek
