#include "watch/FleetReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "watch/LogTail.h"

namespace {

constexpr std::string_view kCurrent = ".log";
constexpr std::string_view kRotated = ".log.1";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// An open host file, closed when it goes.
class THostFile final : public TReadAt {
 public:
  explicit THostFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) {
      missing_ = errno == ENOENT;
    } else if (fstat(fd_, &stat_) != 0 || !S_ISREG(stat_.st_mode)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~THostFile() override {
    if (fd_ >= 0) close(fd_);
  }
  THostFile(const THostFile&) = delete;
  THostFile& operator=(const THostFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  bool Missing() const { return missing_; }
  bool SameFileAs(const THostFile& other) const {
    return IsOpen() && other.IsOpen() && stat_.st_dev == other.stat_.st_dev &&
           stat_.st_ino == other.stat_.st_ino;
  }
  uint64_t Size() const { return static_cast<uint64_t>(stat_.st_size); }
  int64_t ModifiedMs() const {
    return int64_t{stat_.st_mtim.tv_sec} * 1000 + stat_.st_mtim.tv_nsec / 1'000'000;
  }

  int64_t ReadAt(uint64_t offset, char* out, size_t size) override {
    for (;;) {
      const ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  int fd_;
  struct stat stat_ {};
  bool missing_ = false;
};

void CountVerdict(TLineVerdict verdict, TSkipCounts& skipped) {
  switch (verdict) {
    case TLineVerdict::NotJson:
      ++skipped.NotJson;
      break;
    case TLineVerdict::NotOurs:
      ++skipped.NotOurs;
      break;
    case TLineVerdict::BadTime:
      ++skipped.BadTime;
      break;
    case TLineVerdict::Report:
      break;
  }
}

// Reads one file's reports newest first into `scan` and `visit`; false once `visit` said stop.
bool ScanFile(THostFile& file, TReportParser& parser, TSkipCounts& skipped, THostScan& scan,
              int64_t& shift_ms, const TReportVisitor& visit) {
  TBackwardLines lines(file, file.Size());
  TReport report;
  bool last_line = true;
  bool go_on = true;
  while (go_on) {
    const std::optional<std::string_view> line = lines.Previous();
    if (!line) break;
    const TLineVerdict verdict = parser.Parse(*line, report);
    if (verdict != TLineVerdict::Report) {
      CountVerdict(verdict, skipped);
      last_line = false;
      continue;
    }
    skipped.BadValues += report.BadValues;
    if (!scan.HasReport) {
      scan.HasReport = true;
      scan.ReceivedMs = last_line ? file.ModifiedMs() : report.TimeMs;
      shift_ms = scan.ReceivedMs - report.TimeMs;
      scan.Latest = report;
    }
    last_line = false;
    go_on = visit(report, report.TimeMs + shift_ms);
  }
  skipped.TooLong += lines.TooLong();
  if (lines.EndsIncomplete()) ++skipped.Incomplete;
  if (lines.ReadFailed()) ++skipped.Unreadable;
  return go_on;
}

}  // namespace

void TSkipCounts::Add(const TSkipCounts& other) {
  NotJson += other.NotJson;
  NotOurs += other.NotOurs;
  BadTime += other.BadTime;
  TooLong += other.TooLong;
  BadValues += other.BadValues;
  Incomplete += other.Incomplete;
  Unreadable += other.Unreadable;
}

bool ListHosts(const std::string& dir, std::vector<std::string>& hosts, std::string& error) {
  hosts.clear();
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  std::set<std::string> names;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.') continue;
    if (EndsWith(name, kCurrent)) {
      names.emplace(name.substr(0, name.size() - kCurrent.size()));
    } else if (EndsWith(name, kRotated)) {
      names.emplace(name.substr(0, name.size() - kRotated.size()));
    }
  }
  closedir(folder);
  hosts.assign(names.begin(), names.end());
  return true;
}

THostScan ScanHost(const std::string& dir, const std::string& host, TReportParser& parser,
                   TSkipCounts& skipped, const TReportVisitor& visit) {
  const std::string base = dir + "/" + host;
  THostFile current(base + std::string(kCurrent));
  THostFile rotated(base + std::string(kRotated));
  if (!current.IsOpen() && !current.Missing()) ++skipped.Unreadable;
  if (!rotated.IsOpen() && !rotated.Missing()) ++skipped.Unreadable;
  THostScan scan;
  int64_t shift_ms = 0;
  bool go_on = true;
  if (current.IsOpen()) go_on = ScanFile(current, parser, skipped, scan, shift_ms, visit);
  if (go_on && rotated.IsOpen() && !rotated.SameFileAs(current)) {
    ScanFile(rotated, parser, skipped, scan, shift_ms, visit);
  }
  return scan;
}
