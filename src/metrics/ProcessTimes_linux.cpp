#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "metrics/ProcStatText.h"
#include "metrics/ProcessTimes.h"
#include "metrics/UniqueFd_linux.h"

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
  TLinuxProcess(int fd, uint64_t ticksPerSecond) : File(fd), TicksPerSecond(ticksPerSecond) {}

  bool GetProcessTimes(TProcessTimesRec& times) override {
    char buffer[1024];  // fields 1 to 15 fit well within this
    TTickPair ticks;
    if (!ParseProcessStat(ReadFront(File.Get(), buffer, sizeof buffer), ticks)) return false;
    times.KernelTime = FileTimeFromCount(TicksToFileTime(ticks.Kernel, TicksPerSecond));
    times.UserTime = FileTimeFromCount(TicksToFileTime(ticks.User, TicksPerSecond));
    return true;
  }

 private:
  TUniqueFd File;
  uint64_t TicksPerSecond;
};

constexpr std::chrono::nanoseconds kOneSecond = std::chrono::seconds(1);

class TLinuxProcessTimes final : public IProcessTimes {
 public:
  TLinuxProcessTimes()
      : Proc(opendir("/proc")),
        SystemStat(Proc ? openat(dirfd(Proc.get()), "stat", O_RDONLY | O_CLOEXEC) : -1) {
    const long tick = sysconf(_SC_CLK_TCK);
    TicksPerSecond = tick > 0 ? static_cast<uint64_t>(tick) : 100;
  }

  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    ids.clear();
    if (!Proc) return false;
    rewinddir(Proc.get());
    while (const dirent* entry = readdir(Proc.get())) {
      const std::string_view name(entry->d_name);
      uint32_t id = 0;
      const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
      if (error == std::errc() && end == name.data() + name.size()) ids.push_back(id);
    }
    return !ids.empty();
  }

  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override {
    if (!Proc) return nullptr;
    char path[32];
    const std::string_view suffix = "/stat";
    char* end = std::to_chars(path, path + 16, id).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    *end = '\0';
    const int fd = openat(dirfd(Proc.get()), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<TLinuxProcess>(fd, TicksPerSecond);
  }

  bool GetSystemTimes(TSystemTimesRec& times) override {
    // /proc/stat counts in clock ticks and is costly to make (every CPU's and interrupt's
    // counters): read it again only once a tick's time has passed since the last read.
    const auto now = std::chrono::steady_clock::now();
    if (!HaveSystemTicks || now - SystemTicksRead >= kOneSecond / TicksPerSecond) {
      char buffer[512];  // the first line is all that is used
      HaveSystemTicks =
          ParseSystemStat(ReadFront(SystemStat.Get(), buffer, sizeof buffer), SystemTicks);
      SystemTicksRead = now;
    }
    if (!HaveSystemTicks) return false;
    times.KernelTime = FileTimeFromCount(TicksToFileTime(SystemTicks.Kernel, TicksPerSecond));
    times.UserTime = FileTimeFromCount(TicksToFileTime(SystemTicks.User, TicksPerSecond));
    return true;
  }

 private:
  std::unique_ptr<DIR, TDirCloser> Proc;
  TUniqueFd SystemStat;
  uint64_t TicksPerSecond = 100;
  bool HaveSystemTicks = false;
  TTickPair SystemTicks;
  std::chrono::steady_clock::time_point SystemTicksRead;
};

}  // namespace

std::unique_ptr<IProcessTimes> CreateSystemProcessTimes() {
  return std::make_unique<TLinuxProcessTimes>();
}
