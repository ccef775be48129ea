#pragma once

#include <cstddef>
#include <cstdint>

// A file's bytes by offset: what reading a log from its end relies on, so that unit tests hand
// in text and the program hands in an open file (pread).
class TReadAt {
 public:
  virtual ~TReadAt() = default;
  // Up to `size` bytes at `offset` into `out`: the count read, 0 past the end, -1 on an error.
  virtual int64_t ReadAt(uint64_t offset, char* out, size_t size) = 0;
};
