// Reading the maintenance file (Maintenance.h); the rest of it is platform-neutral.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "watch/Maintenance.h"

namespace {

constexpr off_t kMaxMaintenanceBytes = 1 << 20;

// Owns one descriptor and closes it on every return path; the negative value of a failed open is
// left alone. It can't be copied, as two owners would close the same number twice.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadMaintenanceFile(const std::string& path, bool required, int64_t now_ms,
                         std::vector<TMaintenanceEntry>& active, std::string& error) {
  active.clear();
  // O_NONBLOCK: a FIFO put in its place does not hold the run.
  const TFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno == ENOENT && !required) return true;
    error = "maintenance file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the one read even if the
  // path is replaced meanwhile.
  if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "maintenance file " + path + ": not a regular file";
    return false;
  }
  if (info.st_size > kMaxMaintenanceBytes) {
    error = "maintenance file " + path + ": larger than 1 MiB";
    return false;
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "maintenance file " + path + ": " + std::strerror(errno);
      return false;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    // Checked again because the file can grow after fstat; exactly 1 MiB still passes.
    if (text.size() > static_cast<size_t>(kMaxMaintenanceBytes)) {
      error = "maintenance file " + path + ": larger than 1 MiB";
      return false;
    }
  }
  if (ParseMaintenance(text, now_ms, active, error)) return true;
  error = "maintenance file " + path + " " + error;
  return false;
}
