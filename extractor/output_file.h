// The output file of the listing: the table writes into it, and it is never
// left half-written, not even by Ctrl-C (see edge/output_file.h).
#pragma once

#include <cstddef>

#include "connection_table.h"
#include "edge/output_file.h"

namespace zentravo {

class output_file final : public byte_sink, public edge::output_file {
 public:
  explicit output_file(std::size_t buffer_size = 256 * 1024) : edge::output_file(buffer_size) {}

  void write(const char* data, std::size_t size) override {
    edge::output_file::write(data, size);
  }
};

}  // namespace zentravo
