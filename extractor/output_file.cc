// The buffering of the output file, the same on every system; creating,
// writing out and putting the file in place are in the files of each system.
#include "output_file.h"

#include <cstring>

namespace zentravo {

output_file::output_file(std::size_t buffer_size) : buffer_(buffer_size < 4096 ? 4096 : buffer_size) {}

output_file::~output_file() { abandon(); }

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

bool output_file::flush() {
  if (fd_ < 0) return false;
  write_out(buffer_.data(), used_);
  used_ = 0;
  return !failed_;
}

}  // namespace zentravo
