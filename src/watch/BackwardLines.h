#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "watch/ReadAt.h"

// The complete lines of a file, last first, read backward from its end in blocks: a command
// that needs only the newest report reads a block or two, whatever the file's length.
class TBackwardLines {
 public:
  // A line longer than this is skipped (counted in TooLong), so memory stays bounded whatever
  // the file holds; the receivers' own limits are far lower (rsyslog's maxMessageSize is 8 KiB).
  static constexpr size_t kMaxLineBytes = 1 << 20;

  // Reads the first `size` bytes of `file`, the size seen when it was opened: lines appended
  // while it is read wait for the next run.
  TBackwardLines(TReadAt& file, uint64_t size, size_t block_bytes = 65536);

  // The line before the one returned last (the last complete line at first), without its line
  // break; nothing at the file's start or after a read error. Valid until the next call.
  std::optional<std::string_view> Previous();

  // The file ends in a line without its line break: one that the receiver is still writing.
  bool EndsIncomplete() const { return incomplete_; }
  int64_t TooLong() const { return too_long_; }
  bool ReadFailed() const { return read_failed_; }

 private:
  std::optional<uint64_t> FindNewlineBefore(uint64_t end);
  bool LoadBlockBefore(uint64_t keep_end);

  TReadAt& file_;
  uint64_t size_;
  size_t block_bytes_;
  std::string buffer_;  // the file's bytes from buffer_start_ on
  uint64_t buffer_start_;
  uint64_t cursor_ = 0;  // the line break that ends the next line to return
  bool started_ = false;
  bool done_ = false;
  bool incomplete_ = false;
  bool dropping_ = false;  // the line being searched outgrew kMaxLineBytes
  int64_t too_long_ = 0;
  bool read_failed_ = false;
};
