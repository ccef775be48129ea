#include <fcntl.h>

#include <cerrno>

#include "system/UniqueFd_linux.h"
#include "system/WholeFile.h"

TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const TUniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return TReadOutcome::Missing;
  // Straight into the text's own room, which doubles as it fills: no copy, and no large buffer
  // on the stack (a deep one costs the batch run pages of stack of its own).
  constexpr size_t kFirstRoom = 4096;
  bytes.resize(kFirstRoom);
  size_t length = 0;
  for (;;) {
    if (length == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t done = read(file.Get(), bytes.data() + length, bytes.size() - length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      bytes.resize(length);
      return done == 0 ? TReadOutcome::Read : TReadOutcome::Failed;
    }
    length += static_cast<size_t>(done);
  }
}
