#include <fcntl.h>

#include <cerrno>

#include "system/UniqueFd_linux.h"
#include "system/WholeFile.h"

TReadOutcome ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const TUniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.Valid()) return TReadOutcome::Missing;
  char buffer[65536];
  for (;;) {
    const ssize_t done = read(file.Get(), buffer, sizeof buffer);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return TReadOutcome::Failed;
    if (done == 0) return TReadOutcome::Read;
    bytes.append(buffer, static_cast<size_t>(done));
  }
}
