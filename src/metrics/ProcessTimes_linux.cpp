#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "metrics/ProcStatText.h"
#include "metrics/ProcessTimes.h"
#include "system/UniqueFd_linux.h"

// Processes are the numeric entries of /proc; "opening" one opens its stat file, so a process
// that ends afterwards still answers with its last times, and one that cannot be opened counts
// as Windows counts a process without access rights.

namespace {

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Reads what one pread at offset 0 gives: a /proc file's text is made afresh for each read
// from the start.
std::string_view ReadFront(int fd, char* buffer, size_t size) {
  const ssize_t count = pread(fd, buffer, size, 0);
  return count > 0 ? std::string_view(buffer, static_cast<size_t>(count)) : std::string_view();
}

class TLinuxProcess final : public TOpenedProcess {
 public:
  TLinuxProcess(int fd, uint64_t ticks_per_second)
      : file_(fd), ticks_per_second_(ticks_per_second) {}

  bool GetProcessTimes(TProcessTimesRec& times) override {
    char buffer[1024];  // fields 1 to 15 fit well within this
    TTickPair ticks;
    if (!ParseProcessStat(ReadFront(file_.Get(), buffer, sizeof buffer), ticks)) return false;
    times.KernelTime = FileTimeFromCount(TicksToFileTime(ticks.Kernel, ticks_per_second_));
    times.UserTime = FileTimeFromCount(TicksToFileTime(ticks.User, ticks_per_second_));
    return true;
  }

 private:
  TUniqueFd file_;
  uint64_t ticks_per_second_;
};

constexpr std::chrono::nanoseconds kOneSecond = std::chrono::seconds(1);

class TLinuxProcessTimes final : public TProcessTimes {
 public:
  TLinuxProcessTimes()
      : proc_(opendir("/proc")),
        system_stat_(proc_ ? openat(dirfd(proc_.get()), "stat", O_RDONLY | O_CLOEXEC) : -1) {
    const long tick = sysconf(_SC_CLK_TCK);
    ticks_per_second_ = tick > 0 ? static_cast<uint64_t>(tick) : 100;
  }

  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    ids.clear();
    if (!proc_) return false;
    rewinddir(proc_.get());
    while (const dirent* entry = readdir(proc_.get())) {
      const std::string_view name(entry->d_name);
      uint32_t id = 0;
      const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
      if (error == std::errc() && end == name.data() + name.size()) ids.push_back(id);
    }
    return !ids.empty();
  }

  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override {
    if (!proc_) return nullptr;
    char path[32];
    const std::string_view suffix = "/stat";
    char* end = std::to_chars(path, path + 16, id).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    *end = '\0';
    const int fd = openat(dirfd(proc_.get()), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<TLinuxProcess>(fd, ticks_per_second_);
  }

  bool GetSystemTimes(TSystemTimesRec& times) override {
    // /proc/stat counts in clock ticks and is costly to make (every CPU's and interrupt's
    // counters): read it again only once a tick's time has passed since the last read.
    const auto now = std::chrono::steady_clock::now();
    if (!have_system_ticks_ || now - system_ticks_read_ >= kOneSecond / ticks_per_second_) {
      char buffer[512];  // the first line is all that is used
      have_system_ticks_ =
          ParseSystemStat(ReadFront(system_stat_.Get(), buffer, sizeof buffer), system_ticks_);
      system_ticks_read_ = now;
    }
    if (!have_system_ticks_) return false;
    times.KernelTime = FileTimeFromCount(TicksToFileTime(system_ticks_.Kernel, ticks_per_second_));
    times.UserTime = FileTimeFromCount(TicksToFileTime(system_ticks_.User, ticks_per_second_));
    return true;
  }

 private:
  std::unique_ptr<DIR, TDirCloser> proc_;
  TUniqueFd system_stat_;
  uint64_t ticks_per_second_ = 100;
  bool have_system_ticks_ = false;
  TTickPair system_ticks_;
  std::chrono::steady_clock::time_point system_ticks_read_;
};

}  // namespace

std::unique_ptr<TProcessTimes> MakeProcessTimes() { return std::make_unique<TLinuxProcessTimes>(); }
