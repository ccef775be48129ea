#include <dirent.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>
#include <vector>

#include "metrics/ProcStatText.h"
#include "metrics/ProcessTimes.h"
#include "system/UniqueFd_linux.h"

// Processes are the numeric entries of /proc; "opening" one reads its stat file, so a process
// that ends afterwards still answers with its last times, and one that cannot be opened counts
// as Windows counts a process without access rights.
//
// The stat files stay open between samples (the window samples every process once a second): a
// kept file costs one pread per process and sample instead of openat, pread and close. A kept
// file answers only for the process it was opened for; once that process has ended its read
// fails, and the id is opened afresh, which finds whichever process has the id by then, as a
// first opening would. The files of processes that are no longer listed are closed.

namespace {

// Reads what one pread at offset 0 gives: a /proc file's text is made afresh for each read
// from the start.
std::string_view ReadFront(int fd, char* buffer, size_t size) {
  const ssize_t count = pread(fd, buffer, size, 0);
  return count > 0 ? std::string_view(buffer, static_cast<size_t>(count)) : std::string_view();
}

bool ReadProcessTicks(int fd, TTickPair& ticks) {
  char buffer[1024];  // fields 1 to 15 fit well within this
  return ParseProcessStat(ReadFront(fd, buffer, sizeof buffer), ticks);
}

// The times one reading gave, or none when it failed.
class TLinuxProcess final : public TOpenedProcess {
 public:
  TLinuxProcess(bool read, const TProcessTimesRec& times) : read_(read), times_(times) {}

  bool GetProcessTimes(TProcessTimesRec& times) override {
    if (read_) times = times_;
    return read_;
  }

 private:
  bool read_;
  TProcessTimesRec times_;
};

// Descriptors left for everything else (the report's socket and files, the resolver, the window
// and its display connection); the stat files may keep the rest, up to kMostKeptFiles.
constexpr rlim_t kReservedFiles = 256;
constexpr rlim_t kMostKeptFiles = 16384;

size_t KeptFilesLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur <= kReservedFiles) return 0;
  return static_cast<size_t>(std::min(limit.rlim_cur - kReservedFiles, kMostKeptFiles));
}

struct TKeptFile {
  uint32_t Id = 0;
  TUniqueFd File;
};

constexpr std::chrono::nanoseconds kOneSecond = std::chrono::seconds(1);

class TLinuxProcessTimes final : public TProcessTimes {
 public:
  TLinuxProcessTimes()
      : proc_(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        system_stat_(proc_.Valid() ? openat(proc_.Get(), "stat", O_RDONLY | O_CLOEXEC) : -1) {
    // What sysconf(_SC_CLK_TCK) answers, without its lookup table: the kernel hands the clock
    // tick to every program it starts.
    const unsigned long tick = getauxval(AT_CLKTCK);
    ticks_per_second_ = tick > 0 ? tick : 100;
  }

  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    ids.clear();
    if (!proc_.Valid() || lseek(proc_.Get(), 0, SEEK_SET) != 0) return false;
    // The entries as the kernel gives them: a directory stream would add its own buffer, an
    // fstat and a fcntl to every run for nothing the list needs.
    alignas(dirent64) char buffer[16384];
    ssize_t count = 0;
    while ((count = getdents64(proc_.Get(), buffer, sizeof buffer)) > 0) {
      for (size_t offset = 0; offset < static_cast<size_t>(count);) {
        const auto* entry = reinterpret_cast<const dirent64*>(buffer + offset);
        offset += entry->d_reclen;
        const std::string_view name(entry->d_name);
        uint32_t id = 0;
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
        if (error == std::errc() && end == name.data() + name.size()) ids.push_back(id);
      }
    }
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    CloseEnded(ids);
    return !ids.empty();
  }

  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override {
    if (!proc_.Valid()) return nullptr;
    auto kept = std::lower_bound(kept_.begin(), kept_.end(), id,
                                 [](const TKeptFile& file, uint32_t key) { return file.Id < key; });
    TTickPair ticks;
    if (kept != kept_.end() && kept->Id == id) {
      if (ReadProcessTicks(kept->File.Get(), ticks)) return Opened(true, ticks);
      kept = kept_.erase(kept);  // its process has ended
    }
    TUniqueFd file(OpenStat(id));
    if (!file.Valid()) return nullptr;
    const bool read = ReadProcessTicks(file.Get(), ticks);
    if (read && kept_.size() < kept_limit_) kept_.insert(kept, {id, std::move(file)});
    return Opened(read, ticks);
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
  int OpenStat(uint32_t id) const {
    char path[32];
    const std::string_view suffix = "/stat";
    char* end = std::to_chars(path, path + 16, id).ptr;
    end = std::copy(suffix.begin(), suffix.end(), end);
    *end = '\0';
    return openat(proc_.Get(), path, O_RDONLY | O_CLOEXEC);
  }

  std::unique_ptr<TOpenedProcess> Opened(bool read, const TTickPair& ticks) const {
    TProcessTimesRec times;
    times.KernelTime = FileTimeFromCount(TicksToFileTime(ticks.Kernel, ticks_per_second_));
    times.UserTime = FileTimeFromCount(TicksToFileTime(ticks.User, ticks_per_second_));
    return std::make_unique<TLinuxProcess>(read, times);
  }

  // Closes the files of the processes that are not in ids (ascending).
  void CloseEnded(const std::vector<uint32_t>& ids) {
    auto next = ids.begin();
    std::erase_if(kept_, [&](const TKeptFile& file) {
      next = std::lower_bound(next, ids.end(), file.Id);
      return next == ids.end() || *next != file.Id;
    });
  }

  TUniqueFd proc_;  // the /proc folder
  TUniqueFd system_stat_;
  uint64_t ticks_per_second_ = 100;
  bool have_system_ticks_ = false;
  TTickPair system_ticks_;
  std::chrono::steady_clock::time_point system_ticks_read_;
  size_t kept_limit_ = KeptFilesLimit();
  std::vector<TKeptFile> kept_;  // ascending by id
};

}  // namespace

std::unique_ptr<TProcessTimes> MakeProcessTimes() { return std::make_unique<TLinuxProcessTimes>(); }
