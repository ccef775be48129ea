#include "watch/FleetReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "watch/BackwardLines.h"
#include "watch/FileMap.h"
#include "watch/PassOver.h"

namespace {

constexpr std::string_view kCurrent = ".log";
constexpr std::string_view kRotated = ".log.1";

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// Opens a host file to read. O_NONBLOCK: should a FIFO or a device take the file's place after
// the listing, opening it returns at once (open(2)), and fstat refuses it. O_NOATIME: the
// receiver writes every file all the time, so each read would also write the file's inode
// (relatime marks a file read after it was written), a journal entry per host per run. Only
// the files' owner (or root) may ask that; once the kernel refuses it (EPERM), files are opened
// without it.
int OpenHostFile(int folder_fd, const char* path) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  static std::atomic<bool> no_atime{true};
  if (no_atime.load(std::memory_order_relaxed)) {
    const int fd = openat(folder_fd, path, kFlags | O_NOATIME);
    if (fd >= 0 || errno != EPERM) return fd;
    no_atime.store(false, std::memory_order_relaxed);
  }
  return openat(folder_fd, path, kFlags);
}

std::atomic<uint64_t> g_bytes_read{0};

// An open host file, closed when it goes. A reader that jumps about a long file (a trend) maps
// it (Map) and copies its pieces from there; a mapping that lost its pages is dropped, and the
// file is read by pread from then on.
class THostFile final : public TReadAt {
 public:
  // `path` is relative to `folder_fd` when that is open (AT_FDCWD otherwise).
  THostFile(int folder_fd, const std::string& path, bool listed)
      : fd_(listed ? OpenHostFile(folder_fd, path.c_str()) : -1) {
    if (!listed) {
      missing_ = true;
    } else if (fd_ < 0) {
      missing_ = errno == ENOENT;  // rotated away since the listing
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

  // Only a file longer than the backward reader's largest read: a shorter one takes a few
  // reads at most, which cost less than mapping it.
  void Map() {
    if (IsOpen() && Size() > TBackwardLines::kLargestRead) map_.Map(fd_, Size());
  }

  int64_t ReadAt(uint64_t offset, char* out, size_t size) override {
    const int64_t got = Read(offset, out, size);
    if (got > 0) g_bytes_read.fetch_add(static_cast<uint64_t>(got), std::memory_order_relaxed);
    return got;
  }

 private:
  int64_t Read(uint64_t offset, char* out, size_t size) {
    if (map_.IsMapped()) {
      if (offset >= map_.Size()) return 0;
      const auto count = static_cast<size_t>(std::min<uint64_t>(size, map_.Size() - offset));
      if (map_.CopyOut(offset, out, count)) return static_cast<int64_t>(count);
      map_.Unmap();  // the file was cut shorter
    }
    for (;;) {
      const ssize_t got = pread(fd_, out, size, static_cast<off_t>(offset));
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  int fd_;
  struct stat stat_ {};
  bool missing_ = false;
  TFileMap map_;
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

// When a line filed without "received" arrived, for a file last written at `modified_ms`.
int64_t LegacyArrival(const TReport& report, bool newest_is_last_line, int64_t shift_ms,
                      int64_t modified_ms) {
  if (newest_is_last_line) return modified_ms;
  return std::min(report.TimeMs + shift_ms, modified_ms);
}

// Reads one file's reports newest first into `scan` and `visit`; false once `visit` said stop.
bool ScanFile(THostFile& file, TReportParser& parser, TSkipCounts& skipped, THostScan& scan,
              int64_t& shift_ms, const TReportVisitor& visit, const TLineNeeds* needs) {
  if (needs) file.Map();  // read at many places: each slot of a trend
  std::optional<TBackwardLines> lines(std::in_place, file, file.Size());
  TLineTally tally;
  TPassOver pass_over(file, needs);
  TReport report;
  bool last_line = true;
  bool go_on = true;
  while (go_on) {
    const std::optional<std::string_view> line = lines->Previous();
    if (!line) {
      if (pass_over.ReadOnAfterJump(lines, tally)) continue;
      break;
    }
    if (scan.HasReport && needs && (pass_over(lines, *line, tally) || needs->AddsNothing(*line))) {
      last_line = false;
      continue;
    }
    const TLineVerdict verdict = parser.Parse(*line, report);
    if (verdict != TLineVerdict::Report) {
      CountVerdict(verdict, skipped);
      last_line = false;
      continue;
    }
    skipped.BadValues += report.BadValues;
    const bool newest = !scan.HasReport;
    const int64_t received_ms =
        report.ReceivedMs ? *report.ReceivedMs
                          : LegacyArrival(report, newest && last_line, shift_ms, file.ModifiedMs());
    if (newest) {
      scan.HasReport = true;
      scan.ReceivedMs = received_ms;
      shift_ms = received_ms - report.TimeMs;
    }
    last_line = false;
    go_on = visit(report, received_ms);
    if (go_on && needs && report.ReceivedMs) {
      pass_over.AfterDrawn(lines, *line, received_ms, tally);
    }
    // The next line is parsed afresh into `report`: the newest can be moved, not copied.
    if (newest) scan.Latest = std::move(report);
  }
  tally.Add(*lines);
  skipped.TooLong += tally.TooLong;
  if (tally.Incomplete) ++skipped.Incomplete;
  if (tally.ReadFailed) {
    ++skipped.Unreadable;
    scan.Unreadable = true;
  }
  return go_on;
}

// What a folder entry is, following a symbolic link: only stat, which never blocks.
bool IsSpecialFile(int dir_fd, const dirent& entry) {
  if (entry.d_type == DT_FIFO || entry.d_type == DT_CHR || entry.d_type == DT_BLK ||
      entry.d_type == DT_SOCK) {
    return true;
  }
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat target {};
  if (fstatat(dir_fd, entry.d_name, &target, 0) != 0) return false;  // dangling: unreadable
  return S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode) ||
         S_ISSOCK(target.st_mode);
}

// An open folder, closed when it goes.
class TFolder {
 public:
  explicit TFolder(const std::string& path) : dir_(opendir(path.c_str())) {}
  ~TFolder() {
    if (dir_ != nullptr) closedir(dir_);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  DIR* Get() const { return dir_; }

 private:
  DIR* dir_;
};

// The folder, opened for opening its files by name (openat), closed when it goes; -1 when it
// cannot be opened (then the files are opened by their whole path).
class TFolderFd {
 public:
  explicit TFolderFd(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~TFolderFd() {
    if (fd_ >= 0) close(fd_);
  }
  TFolderFd(const TFolderFd&) = delete;
  TFolderFd& operator=(const TFolderFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The host files of a folder as listed: their names in one buffer, sorted as small entries.
class THostEntries {
 public:
  void Add(std::string_view host, bool current) {
    entries_.push_back({Prefix(host), static_cast<uint32_t>(names_.size()),
                        static_cast<uint32_t>(host.size()), current});
    names_ += host;
  }

  // One THostFiles per host, by name.
  void MergeInto(std::vector<THostFiles>& hosts) {
    // By name, then HOST.log.1 before HOST.log: one comparison of the names for each pair.
    std::sort(entries_.begin(), entries_.end(), [this](const TEntry& a, const TEntry& b) {
      if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
      const int names = Name(a).compare(Name(b));
      return names != 0 ? names < 0 : a.Current < b.Current;
    });
    hosts.reserve(entries_.size());
    for (const TEntry& entry : entries_) {
      if (hosts.empty() || hosts.back().Host != Name(entry)) {
        hosts.push_back({std::string(Name(entry)), false, false});
      }
      (entry.Current ? hosts.back().Current : hosts.back().Rotated) = true;
    }
  }

 private:
  struct TEntry {
    uint64_t Prefix;  // the name's first 8 bytes: most comparisons end here
    uint32_t Offset;
    uint32_t Length : 31;
    uint32_t Current : 1;  // HOST.log, not HOST.log.1
  };
  // The first 8 bytes of `name` as a number that orders as the bytes do (zeros after its end).
  static uint64_t Prefix(std::string_view name) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < 8; ++i) {
      prefix = prefix << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0);
    }
    return prefix;
  }
  std::string_view Name(const TEntry& entry) const {
    return std::string_view(names_).substr(entry.Offset, entry.Length);
  }

  std::string names_;
  std::vector<TEntry> entries_;
};

}  // namespace

bool ListHosts(const std::string& dir, std::vector<THostFiles>& hosts, TSkipCounts& skipped,
               std::string& error) {
  hosts.clear();
  const TFolder folder(dir);
  if (folder.Get() == nullptr) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  THostEntries entries;
  while (const dirent* entry = readdir(folder.Get())) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.') continue;
    const bool current = EndsWith(name, kCurrent);
    if (!current && !EndsWith(name, kRotated)) continue;
    if (IsSpecialFile(dirfd(folder.Get()), *entry)) {
      ++skipped.NotFiles;
      continue;
    }
    const size_t suffix = current ? kCurrent.size() : kRotated.size();
    entries.Add(name.substr(0, name.size() - suffix), current);
  }
  entries.MergeInto(hosts);
  return true;
}

THostScan ScanHost(const std::string& dir, const THostFiles& files, TReportParser& parser,
                   TSkipCounts& skipped, const TReportVisitor& visit, const TLineNeeds* needs) {
  // One path buffer for every host: a fleet is read one host after the other. Opened in the
  // folder that ForEachHost keeps open, the kernel looks up one name instead of the whole path.
  thread_local std::string path;
  const int folder_fd = files.FolderFd >= 0 ? files.FolderFd : AT_FDCWD;
  path.clear();
  if (files.FolderFd < 0) path.append(dir).append("/");
  path.append(files.Host).append(kCurrent);
  THostFile current(folder_fd, path, files.Current);
  if (files.Rotated) path.append(kRotated.substr(kCurrent.size()));
  THostFile rotated(folder_fd, path, files.Rotated);
  THostScan scan;
  for (const THostFile* file : {&current, &rotated}) {
    if (!file->IsOpen() && !file->Missing()) {
      ++skipped.Unreadable;
      scan.Unreadable = true;
    }
  }
  int64_t shift_ms = 0;
  bool go_on = true;
  if (current.IsOpen()) go_on = ScanFile(current, parser, skipped, scan, shift_ms, visit, needs);
  if (go_on && rotated.IsOpen() && !rotated.SameFileAs(current)) {
    ScanFile(rotated, parser, skipped, scan, shift_ms, visit, needs);
  }
  return scan;
}

THostScan ScanNewest(const std::string& dir, const THostFiles& files, TReportParser& parser,
                     TSkipCounts& skipped) {
  return ScanHost(dir, files, parser, skipped, [](const TReport&, int64_t) { return false; });
}

bool ForEachHost(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                 const THostReader& read_host,
                 const std::function<void(THostStatus&& host, const THostFiles& files)>& take,
                 TSkipCounts& skipped, std::string& error,
                 const std::function<void(size_t)>& listed) {
  std::vector<THostFiles> hosts;
  if (!ListHosts(dir, hosts, skipped, error)) return false;
  if (listed) listed(hosts.size());
  const TFolderFd folder(dir);
  TReportParser parser;
  for (THostFiles& files : hosts) {
    files.FolderFd = folder.Get();
    take(MakeHostStatus(files.Host, read_host(dir, files, parser, skipped), now_ms, rules), files);
    std::string().swap(files.Host);  // the listing's copy is no longer needed
  }
  return true;
}

namespace {

// Keeps a host read for the fleet: a retired one is only counted, and an OK one too unless
// `ok_too` (then what its report carries is flagged for the columns it would have shown).
void KeepHost(THostStatus&& host, bool ok_too, TFleet& fleet) {
  if (host.Retired) {
    ++fleet.Retired;
  } else if (!ok_too && host.State == THostState::Ok) {
    fleet.Unlisted.Add(host.State);
    fleet.UnlistedMemoryFigures = fleet.UnlistedMemoryFigures || host.Latest.MemUsed.has_value();
    fleet.UnlistedServices = fleet.UnlistedServices || !host.Latest.Services.empty();
  } else {
    fleet.Hosts.push_back(std::move(host));
  }
}

bool ReadFleet(const std::string& dir, int64_t now_ms, const TStateRules& rules, bool ok_too,
               TFleet& fleet, std::string& error) {
  fleet = TFleet{};
  fleet.Dir = dir;
  fleet.NowMs = now_ms;
  const auto keep = [&fleet, ok_too](THostStatus&& host, const THostFiles&) {
    KeepHost(std::move(host), ok_too, fleet);
  };
  // Room for every host, also when only some are kept: pages never written take no memory, and
  // a fleet that keeps them all (every host silent) never grows by copying.
  const auto reserve = [&fleet](size_t hosts) { fleet.Hosts.reserve(hosts); };
  if (!ForEachHost(dir, now_ms, rules, ScanNewest, keep, fleet.Skipped, error, reserve)) {
    return false;
  }
  OrderForAttention(fleet.Hosts);
  return true;
}

bool ReadFleet(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
               bool ok_too, TFleet& fleet, std::string& error) {
  if (dirs.size() == 1) return ReadFleet(dirs.front(), now_ms, rules, ok_too, fleet, error);
  fleet = TFleet{};
  fleet.Dir = FolderNames(dirs);
  fleet.NowMs = now_ms;
  const auto keep = [&fleet, ok_too](THostStatus&& host, const std::vector<const THostFiles*>&) {
    KeepHost(std::move(host), ok_too, fleet);
  };
  if (!ForEachHost(dirs, now_ms, rules, ScanNewest, keep, fleet.Skipped, error)) return false;
  OrderForAttention(fleet.Hosts);
  return true;
}

}  // namespace

bool ReadFleet(const std::string& dir, int64_t now_ms, const TStateRules& rules, TFleet& fleet,
               std::string& error) {
  return ReadFleet(dir, now_ms, rules, true, fleet, error);
}

namespace {

// The smallest host name at the heads of the listings, or null when every listing is done.
const std::string* NextHost(const std::vector<std::vector<THostFiles>>& lists,
                            const std::vector<size_t>& next) {
  const std::string* name = nullptr;
  for (size_t i = 0; i < lists.size(); ++i) {
    if (next[i] < lists[i].size() && (name == nullptr || lists[i][next[i]].Host < *name)) {
      name = &lists[i][next[i]].Host;
    }
  }
  return name;
}

}  // namespace

bool ForEachHost(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                 const THostReader& read_host,
                 const std::function<void(THostStatus&& host,
                                          const std::vector<const THostFiles*>& files)>& take,
                 TSkipCounts& skipped, std::string& error) {
  std::vector<std::vector<THostFiles>> lists(dirs.size());
  std::vector<std::unique_ptr<TFolderFd>> folders;
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (!ListHosts(dirs[i], lists[i], skipped, error)) return false;
    folders.push_back(std::make_unique<TFolderFd>(dirs[i]));
  }
  std::vector<size_t> next(dirs.size(), 0);
  std::vector<const THostFiles*> files(dirs.size());
  TReportParser parser;
  while (const std::string* name = NextHost(lists, next)) {
    std::string host = *name;
    THostScan newest;
    bool unreadable = false;
    for (size_t i = 0; i < dirs.size(); ++i) {
      files[i] = nullptr;
      if (next[i] == lists[i].size() || lists[i][next[i]].Host != host) continue;
      THostFiles& here = lists[i][next[i]];
      here.FolderFd = folders[i]->Get();
      files[i] = &here;
      THostScan scan = read_host(dirs[i], here, parser, skipped);
      unreadable = unreadable || scan.Unreadable;
      if (scan.HasReport && (!newest.HasReport || scan.ReceivedMs > newest.ReceivedMs)) {
        newest = std::move(scan);
      }
    }
    newest.Unreadable = unreadable;
    take(MakeHostStatus(std::move(host), std::move(newest), now_ms, rules), files);
    for (size_t i = 0; i < dirs.size(); ++i) {
      if (files[i] == nullptr) continue;
      std::string().swap(lists[i][next[i]].Host);  // the listing's copy is no longer needed
      ++next[i];
    }
  }
  return true;
}

std::string FolderNames(const std::vector<std::string>& dirs) {
  std::string names;
  for (const std::string& dir : dirs) names += (names.empty() ? "" : ", ") + dir;
  return names;
}

bool ReadFleet(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
               TFleet& fleet, std::string& error) {
  return ReadFleet(dirs, now_ms, rules, true, fleet, error);
}

bool ReadHostsNotOk(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                    TFleet& fleet, std::string& error) {
  return ReadFleet(dirs, now_ms, rules, false, fleet, error);
}

namespace {

// The listed hosts so far, the last in the order of attention on top.
using TListedHeap =
    std::priority_queue<THostStatus, std::vector<THostStatus>, decltype(&InOrderOfAttention)>;

// A host's window from its files in every folder that has them.
THostTrend ReadTrend(const std::vector<std::string>& dirs,
                     const std::vector<const THostFiles*>& files, int64_t now_ms,
                     const TListing& listing, TReportParser& parser) {
  TTrendBuilder builder(listing.WindowStartMs, now_ms, listing.Slots);
  TSkipCounts counted_already;  // the first reading of the host counted its lines
  for (size_t i = 0; i < dirs.size(); ++i) {
    if (files[i] == nullptr) continue;
    ScanHost(
        dirs[i], *files[i], parser, counted_already,
        [&builder](const TReport& report, int64_t received_ms) {
          return builder.Add(report, received_ms);
        },
        &builder);
  }
  return builder.Finish();
}

}  // namespace

uint64_t HostBytesRead() { return g_bytes_read.load(std::memory_order_relaxed); }

bool ReadListedHosts(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                     const TListing& listing, TFleet& fleet,
                     std::map<std::string, THostTrend>& trends, std::string& error) {
  return ReadListedHosts(std::vector<std::string>{dir}, now_ms, rules, listing, fleet, trends,
                         error);
}

bool ReadListedHosts(const std::vector<std::string>& dirs, int64_t now_ms, const TStateRules& rules,
                     const TListing& listing, TFleet& fleet,
                     std::map<std::string, THostTrend>& trends, std::string& error) {
  fleet = TFleet{};
  fleet.Dir = FolderNames(dirs);
  fleet.NowMs = now_ms;
  trends.clear();
  TListedHeap listed(&InOrderOfAttention);
  TReportParser parser(TReportFields::Trend);
  const auto take = [&](THostStatus&& host, const std::vector<const THostFiles*>& files) {
    if (host.Retired) {
      ++fleet.Retired;
      return;
    }
    const bool wanted = listing.All || NeedsAttention(host.State);
    const bool room = listing.All || listed.size() < listing.Limit;
    if (!wanted || (!room && !InOrderOfAttention(host, listed.top()))) {
      fleet.Unlisted.Add(host.State);
      return;
    }
    if (!room) {
      fleet.Unlisted.Add(listed.top().State);
      trends.erase(listed.top().FileHost);
      listed.pop();
    }
    trends[host.FileHost] = ReadTrend(dirs, files, now_ms, listing, parser);
    listed.push(std::move(host));
  };
  if (!ForEachHost(dirs, now_ms, rules, ScanNewest, take, fleet.Skipped, error)) return false;
  fleet.Hosts.reserve(listed.size());
  while (!listed.empty()) {
    fleet.Hosts.push_back(listed.top());
    listed.pop();
  }
  std::reverse(fleet.Hosts.begin(), fleet.Hosts.end());
  return true;
}
