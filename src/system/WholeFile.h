#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class TReadOutcome {
  Read,      // the whole file was read
  Missing,   // no such file, or it could not be opened (also: shared-mode refusal on Windows)
  Failed,    // opened, but a read failed; the bytes read before the failure are kept
  Rejected,  // something is there, but no regular file (a FIFO, a device, a socket, a folder):
             // nothing was read
  TooLarge,  // a regular file larger than the limit (or grown past it while read): nothing kept
};

inline constexpr size_t kNoReadLimit = SIZE_MAX;

// Reads the whole regular file at `path` (UTF-8) into `bytes`, which it replaces; more than
// `max_bytes` is never read, also from a file that grows meanwhile or that reports no size
// (/proc, sysfs). Never blocks on a FIFO and never opens a device. Windows shares the open file
// with other readers only, so it fails while another process writes it.
TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes,
                           size_t max_bytes = kNoReadLimit);
