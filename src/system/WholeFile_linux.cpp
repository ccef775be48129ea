#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "system/UniqueFd_linux.h"
#include "system/WholeFile.h"

namespace {

// Reads to the end, or until more than `max_bytes` arrived: straight into the text's own room,
// which doubles as it fills (no copy, and no large buffer on the stack, whose pages a batch run
// would pay for).
TReadOutcome ReadToEnd(int fd, std::string& bytes, size_t max_bytes) {
  bytes.resize(4096);
  size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() * 2);
    size_t room = bytes.size() - length;
    if (max_bytes - length < room) room = max_bytes - length + 1;  // one byte past the limit
    const ssize_t done = read(fd, bytes.data() + length, room);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      bytes.resize(length);
      return done == 0 ? TReadOutcome::Read : TReadOutcome::Failed;
    }
    length += static_cast<size_t>(done);
    if (length > max_bytes) {
      bytes.clear();
      return TReadOutcome::TooLarge;
    }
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
  if (static_cast<uintmax_t>(info.st_size) > max_bytes) return TReadOutcome::TooLarge;
  // Non-blocking, in case the path was swapped for a FIFO since the stat.
  const TUniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid()) return TReadOutcome::Missing;
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return TReadOutcome::Rejected;
  if (fcntl(file.Get(), F_SETFL, 0) != 0) return TReadOutcome::Failed;
  return ReadToEnd(file.Get(), bytes, max_bytes);
}
