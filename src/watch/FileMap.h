#pragma once

#include <cstddef>
#include <cstdint>

// The first `size` bytes of an open regular file mapped read-only, unmapped when it goes. A
// reader that takes a hundred small pieces of one file (a day's trend) copies them out of the
// page cache without a system call for each.
//
// A file cut shorter while it is mapped (a rotation by copy and truncate) loses the pages past
// its new end: touching one raises SIGBUS. CopyOut catches that and says so, so that the
// caller reads the file again by pread, which sees the file as it now is.
class TFileMap {
 public:
  TFileMap() = default;
  ~TFileMap() { Unmap(); }
  TFileMap(const TFileMap&) = delete;
  TFileMap& operator=(const TFileMap&) = delete;

  // False when the file cannot be mapped (then nothing is).
  bool Map(int fd, uint64_t size);
  void Unmap();
  bool IsMapped() const { return data_ != nullptr; }
  uint64_t Size() const { return size_; }

  // Copies `size` bytes at `offset` (inside the mapping) to `out`; false when they are gone.
  bool CopyOut(uint64_t offset, char* out, size_t size) const;

 private:
  const char* data_ = nullptr;
  uint64_t size_ = 0;
};
