#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "watch/ReadAt.h"

// The complete lines of a file, last first, read backward from its end: a command that needs
// only the newest report reads the last 1 KB once, whatever the file's length. Reads grow
// (doubling, up to 64 KB) only while more lines are asked for or a line is longer than what
// was read, and land in front of what is kept, so nothing already read is copied again (but
// the piece of one line that straddles two reads, when the buffer has to make room).
class TBackwardLines {
 public:
  // A line longer than this is skipped (counted in TooLong), so memory stays bounded whatever
  // the file holds; the receivers' own limits are far lower (rsyslog's maxMessageSize is 8 KiB).
  static constexpr size_t kMaxLineBytes = 1 << 20;
  // A report line is a few hundred bytes: the first read holds one, and the stack buffer the
  // reads that follow it until a few lines are read.
  static constexpr size_t kFirstRead = 1024;
  static constexpr size_t kInlineBytes = 4096;
  static constexpr size_t kLargestRead = 65536;

  // Reads the first `size` bytes of `file`, the size seen when it was opened: lines appended
  // while it is read wait for the next run. `first_read` is the first read's size.
  TBackwardLines(TReadAt& file, uint64_t size, size_t first_read = kFirstRead);
  TBackwardLines(const TBackwardLines&) = delete;
  TBackwardLines& operator=(const TBackwardLines&) = delete;

  // The line before the one returned last (the last complete line at first), without its line
  // break (LF, or CR LF); nothing at the file's start or after a read error. Valid until the
  // next call.
  std::optional<std::string_view> Previous();

  // The file ends in a line without its line break: one that the receiver is still writing.
  bool EndsIncomplete() const { return incomplete_; }
  // Where the line returned last starts in the file.
  uint64_t LineStart() const { return line_start_; }
  int64_t TooLong() const { return too_long_; }
  bool ReadFailed() const { return read_failed_; }

 private:
  std::optional<uint64_t> FindNewlineBefore(uint64_t end);
  bool LoadBlockBefore(uint64_t keep_end);
  void MakeRoom(size_t count, size_t kept);
  char* Data() { return heap_ ? heap_.get() : inline_; }

  TReadAt& file_;
  uint64_t size_;
  size_t next_read_;
  // The buffer holds the file's bytes from buffer_start_ on at [data_at_, capacity_). The first
  // read lands in inline_ (uninitialised: every byte used is read first); a longer line or a
  // longer walk moves to heap_.
  char inline_[kInlineBytes];
  std::unique_ptr<char[]> heap_;
  size_t capacity_ = kInlineBytes;
  size_t data_at_ = kInlineBytes;
  uint64_t buffer_start_;
  uint64_t cursor_ = 0;  // the line break that ends the next line to return
  uint64_t line_start_ = 0;
  bool started_ = false;
  bool done_ = false;
  bool incomplete_ = false;
  bool dropping_ = false;  // the line being searched outgrew kMaxLineBytes
  int64_t too_long_ = 0;
  bool read_failed_ = false;
};
