#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "system/UniqueFd_linux.h"
#include "system/WholeFile.h"

namespace {

// Reads to the end, or until more than `max_bytes` arrived.
TReadOutcome ReadToEnd(int fd, std::string& bytes, size_t max_bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t done = read(fd, buffer, sizeof buffer);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return TReadOutcome::Failed;
    if (done == 0) return TReadOutcome::Read;
    if (static_cast<size_t>(done) > max_bytes - bytes.size()) {
      bytes.clear();
      return TReadOutcome::Rejected;
    }
    bytes.append(buffer, static_cast<size_t>(done));
  }
}

}  // namespace

TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, size_t max_bytes) {
  bytes.clear();
  // Only a regular file is opened: opening a FIFO waits for a writer, and opening a device
  // may act on it (a tape rewinds, a watchdog starts).
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return TReadOutcome::Missing;
  if (!S_ISREG(info.st_mode)) return TReadOutcome::Rejected;
  if (static_cast<uintmax_t>(info.st_size) > max_bytes) return TReadOutcome::Rejected;
  // Non-blocking, in case the path was swapped for a FIFO since the stat.
  const TUniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return TReadOutcome::Missing;
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return TReadOutcome::Rejected;
  if (fcntl(file.Get(), F_SETFL, 0) != 0) return TReadOutcome::Failed;
  return ReadToEnd(file.Get(), bytes, max_bytes);
}
