// Reads the records of STATIS.DAT from an open file, many at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "connection_record.h"

namespace zentravo {

class record_reader {
 public:
  // Reads from `fd`, from where it stands; the handle stays the caller's to
  // close.
  explicit record_reader(int fd, std::size_t buffer_size = 256 * 1024);

  // The next record. False at the end of the file, at a last piece shorter
  // than one record (which is not a record), and on a read error.
  //
  // Before the first record the layout of the file is decided: the record
  // size from its first bytes, and for 14-byte records the channel bytes
  // from byte 6 of every record, so the whole file is looked at first. A
  // file that has a position (a regular file) is then read again from where
  // it started; from any other (a pipe) what was read is kept, as much of
  // it as the decision takes.
  bool next(connection_record& out);

  // Whether the reading stopped on a read error rather than at the end.
  bool failed() const { return failed_; }
  // The errno of that error.
  int error() const { return error_; }

  // The layout of the file, known once next() was called.
  record_layout layout() const { return layout_; }
  channel_bytes fields() const { return fields_; }

 private:
  // Reads until at least `wanted` bytes are buffered or the file ends. Reads
  // as much as comes, but waits for no more than `wanted`, so records that
  // arrive slowly (a pipe) are handed on as they come.
  void fill(std::size_t wanted);
  void choose_fields();

  int fd_;
  std::vector<unsigned char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // end of the buffered bytes
  bool at_end_ = false;
  bool failed_ = false;
  int error_ = 0;
  bool layout_known_ = false;
  record_layout layout_ = record_layout::time32;
  channel_bytes fields_ = channel_bytes::packed;
};

}  // namespace zentravo
