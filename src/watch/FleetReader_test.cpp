#include "watch/FleetReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "TempFolder.h"
#include "WatchLines.h"
#include "Watchdog.h"

namespace {

constexpr int64_t kNow = 1797233326000;  // 2026-12-14T07:28:46Z

void SetModified(const std::string& path, int64_t ms) {
  const timespec times[2] = {{ms / 1000, (ms % 1000) * 1'000'000},
                             {ms / 1000, (ms % 1000) * 1'000'000}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct TSeen {
  std::vector<int64_t> Received;
  std::vector<double> Cpu;
};

THostScan ScanAll(const TTempFolder& folder, const std::string& host, TSkipCounts& skipped,
                  TSeen& seen) {
  TReportParser parser;
  return ScanHost(folder.Path(), {host}, parser, skipped, [&seen](const TReport& r, int64_t at) {
    seen.Received.push_back(at);
    seen.Cpu.push_back(r.CpuLoad.value_or(-1));
    return true;
  });
}

TEST(FleetReader, ListsHostsByTheirCurrentOrRotatedFile) {
  TTempFolder folder;
  for (const char* name : {"PC01.log", "PC02.log", "PC02.log.1", "PC03.log.1", "PC04.log.2.gz",
                           "notes.txt", ".hidden.log", "PC05.log-20261214"}) {
    ASSERT_TRUE(WriteBytes(folder.File(name), ""));
  }
  std::vector<THostFiles> hosts;
  TSkipCounts skipped;
  std::string error;
  ASSERT_TRUE(ListHosts(folder.Path(), hosts, skipped, error));
  ASSERT_EQ(hosts.size(), 3u);
  const auto files = [](const THostFiles& h) { return std::tuple(h.Host, h.Current, h.Rotated); };
  EXPECT_EQ(files(hosts[0]), std::tuple("PC01", true, false));
  EXPECT_EQ(files(hosts[1]), std::tuple("PC02", true, true));
  EXPECT_EQ(files(hosts[2]), std::tuple("PC03", false, true));
  EXPECT_FALSE(ListHosts(folder.File("missing"), hosts, skipped, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(FleetReader, NewestFirstAcrossTheRotatedFile) {
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log.1"),
                         ReportLine("PC01", kNow - 180'000, R"("cpuLoad":"1.00%")") +
                             ReportLine("PC01", kNow - 120'000, R"("cpuLoad":"2.00%")")));
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"),
                         ReportLine("PC01", kNow - 60'000, R"("cpuLoad":"3.00%")") +
                             ReportLine("PC01", kNow, R"("cpuLoad":"4.00%")")));
  // The receiver wrote the newest line 5 s after the sender's clock said: every report moves.
  SetModified(folder.File("PC01.log"), kNow + 5'000);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  ASSERT_TRUE(scan.HasReport);
  EXPECT_EQ(scan.ReceivedMs, kNow + 5'000);
  EXPECT_EQ(*scan.Latest.CpuLoad, 4.0);
  EXPECT_EQ(seen.Cpu, (std::vector<double>{4, 3, 2, 1}));
  EXPECT_EQ(seen.Received,
            (std::vector<int64_t>{kNow + 5'000, kNow - 55'000, kNow - 115'000, kNow - 175'000}));
  EXPECT_EQ(skipped.SkippedLines(), 0);
}

TEST(FleetReader, AFileRenamedWhileOpenIsReadOnce) {
  // Rotation between the two opens leaves HOST.log.1 the same file as the HOST.log opened.
  TTempFolder folder;
  ASSERT_TRUE(
      WriteBytes(folder.File("PC01.log"), ReportLine("PC01", kNow, R"("cpuLoad":"4.00%")")));
  ASSERT_EQ(link(folder.File("PC01.log").c_str(), folder.File("PC01.log.1").c_str()), 0);
  TSkipCounts skipped;
  TSeen seen;
  ScanAll(folder, "PC01", skipped, seen);
  EXPECT_EQ(seen.Cpu.size(), 1u);
}

TEST(FleetReader, OnlyTheRotatedFileAfterRotation) {
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log.1"),
                         ReportLine("PC01", kNow, R"("alert":"Low disk space")")));
  SetModified(folder.File("PC01.log.1"), kNow);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  ASSERT_TRUE(scan.HasReport);
  EXPECT_EQ(scan.Latest.Alert, "Low disk space");
  EXPECT_EQ(scan.ReceivedMs, kNow);
}

TEST(FleetReader, SkipsAndCountsWhatIsNoReport) {
  TTempFolder folder;
  const std::string text = ReportLine("PC01", kNow - 60'000, R"("cpuLoad":"bad")") +
                           "plain text\n" + R"({"other":"json"})" + "\n" +
                           ReportLine("PC01", kNow, R"("cpuLoad":"4,00%")") +
                           R"({"message":"other"})" + "\n" + R"({"time":"2026-12)";
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"), text));
  SetModified(folder.File("PC01.log"), kNow + 1'000);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  ASSERT_TRUE(scan.HasReport);
  EXPECT_EQ(*scan.Latest.CpuLoad, 4.0);
  // The newest report is not the file's last line: its own time stands.
  EXPECT_EQ(scan.ReceivedMs, kNow);
  EXPECT_EQ(seen.Cpu, (std::vector<double>{4, -1}));
  EXPECT_EQ(skipped.NotJson, 1);
  EXPECT_EQ(skipped.NotOurs, 2);
  EXPECT_EQ(skipped.BadValues, 1);
  EXPECT_EQ(skipped.Incomplete, 1);
}

TEST(FleetReader, StopsWhenTheVisitorSaysSo) {
  TTempFolder folder;
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"), "garbage\n" + ReportLine("PC01", kNow, "")));
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log.1"), "more garbage\n"));
  TSkipCounts skipped;
  TReportParser parser;
  int visits = 0;
  ScanHost(folder.Path(), {"PC01"}, parser, skipped, [&visits](const TReport&, int64_t) {
    ++visits;
    return false;
  });
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(skipped.SkippedLines(), 0);  // nothing older was read
}

TEST(FleetReader, AFolderInPlaceOfAFileIsUnreadable) {
  TTempFolder folder;
  ASSERT_EQ(mkdir(folder.File("PC01.log").c_str(), 0700), 0);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  EXPECT_FALSE(scan.HasReport);
  EXPECT_TRUE(scan.Unreadable);
  EXPECT_EQ(skipped.Unreadable, 1);
}

TEST(FleetReader, ArrivalIsTheReceiversClock) {
  TTempFolder folder;
  // A sender whose clock says 2099, then the receiver's own time of arrival.
  const int64_t y2099 = 4'070'908'800'000;
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"),
                         ReceivedLine("PC01", y2099, kNow - 60'000, R"("cpuLoad":"1.00%")") +
                             ReceivedLine("PC01", y2099, kNow - 30'000, R"("cpuLoad":"2.00%")") +
                             "not a report\n"));
  SetModified(folder.File("PC01.log"), kNow);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  EXPECT_EQ(scan.ReceivedMs, kNow - 30'000);
  EXPECT_EQ(seen.Received, (std::vector<int64_t>{kNow - 30'000, kNow - 60'000}));
}

TEST(FleetReader, ALineWithoutArrivalTimeIsNeverLaterThanItsFile) {
  // Filed by an earlier configuration: a report dated in the future, then a line that is not
  // a report, so that the report is not the file's last line.
  TTempFolder folder;
  const int64_t y2099 = 4'070'908'800'000;
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log.1"),
                         ReportLine("PC01", y2099 - 60'000, R"("cpuLoad":"1.00%")")));
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"),
                         ReportLine("PC01", y2099, R"("cpuLoad":"2.00%")") + "not a report\n"));
  SetModified(folder.File("PC01.log"), kNow - 600'000);
  SetModified(folder.File("PC01.log.1"), kNow - 900'000);
  TSkipCounts skipped;
  TSeen seen;
  const THostScan scan = ScanAll(folder, "PC01", skipped, seen);
  EXPECT_EQ(scan.ReceivedMs, kNow - 600'000);
  EXPECT_EQ(seen.Received, (std::vector<int64_t>{kNow - 600'000, kNow - 900'000}));
}

// FIFOs, devices and sockets, also behind links, are never opened: opening a FIFO for reading
// waits for a writer.
TEST(FleetReader, SpecialFilesArePassedOverAndCounted) {
  TTempFolder folder;
  ASSERT_EQ(mkfifo(folder.File("fifo.log").c_str(), 0600), 0);
  ASSERT_EQ(symlink(folder.File("fifo.log").c_str(), folder.File("linked.log").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.File("zero.log").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", folder.File("PC01.log.1").c_str()), 0);
  ASSERT_TRUE(WriteBytes(folder.File("PC01.log"), ReportLine("PC01", kNow, "")));
  std::vector<THostFiles> hosts;
  TSkipCounts skipped;
  std::string error;
  ASSERT_TRUE(ListHosts(folder.Path(), hosts, skipped, error));
  ASSERT_EQ(hosts.size(), 1u);
  EXPECT_EQ(hosts[0].Host, "PC01");
  EXPECT_FALSE(hosts[0].Rotated);
  EXPECT_EQ(skipped.NotFiles, 4);
  // Scanned by name alone, a FIFO in a host file's place is opened without blocking, refused.
  // Opened without O_NONBLOCK it would wait for a writer for ever: the watchdog fails the test
  // within seconds instead.
  const std::string dir = folder.Path();
  const std::optional<THostScan> scan = ResultWithinSafetyLimit<THostScan>(
      [dir] {
        TReportParser parser;
        TSkipCounts counts;
        return ScanHost(dir, {"fifo"}, parser, counts,
                        [](const TReport&, int64_t) { return true; });
      },
      std::chrono::seconds(5));
  ASSERT_TRUE(scan.has_value()) << "opening a FIFO in a host file's place did not return";
  EXPECT_FALSE(scan->HasReport);
  EXPECT_TRUE(scan->Unreadable);
}

}  // namespace

namespace {

// Two receivers' folders, read in either order. pc01 moved from the primary to the failover (its
// primary file alone would make it SILENT), pc02 is known to the failover only and went quiet,
// pc03's primary file cannot be read (a folder in its place) while the failover has it fresh.
TEST(FleetReader, ListedHostsAcrossReceivers) {
  TTempFolder primary;
  TTempFolder failover;
  const auto line = [](const char* host, int64_t received, const char* members) {
    return ReceivedLine(host, received, received, members);
  };
  ASSERT_TRUE(WriteBytes(
      primary.File("pc01.log"),
      line("pc01", kNow - 7'200'000, R"("cpuLoad":"10.00%","drv_C":"50.00%")") +
          line("pc01", kNow - 600'000, R"("cpuLoad":"40.00%","drv_C":"40.00%")") + "not json\n"));
  ASSERT_TRUE(WriteBytes(failover.File("pc01.log"),
                         line("pc01", kNow - 300'000, R"("cpuLoad":"30.00%","drv_C":"30.00%")") +
                             line("pc01", kNow - 1'000, R"("drv_C":"20.00%")")));
  ASSERT_TRUE(WriteBytes(failover.File("pc02.log"), line("pc02", kNow - 600'000, "") + "{}\n"));
  ASSERT_EQ(mkdir(primary.File("pc03.log").c_str(), 0700), 0);
  ASSERT_TRUE(WriteBytes(failover.File("pc03.log"), line("pc03", kNow - 1'000, "")));
  const std::vector<std::string> orders[] = {{primary.Path(), failover.Path()},
                                             {failover.Path(), primary.Path()}};
  for (const std::vector<std::string>& dirs : orders) {
    for (const bool all : {false, true}) {
      SCOPED_TRACE(dirs.front() + (all ? " --all" : ""));
      TListing listing;
      listing.WindowStartMs = kNow - 24 * 3'600'000LL;
      listing.All = all;
      TFleet fleet;
      std::map<std::string, THostTrend> trends;
      std::string error;
      ASSERT_TRUE(ReadListedHosts(dirs, kNow, TStateRules{}, listing, fleet, trends, error))
          << error;
      std::vector<std::pair<std::string, THostState>> listed;
      for (const THostStatus& host : fleet.Hosts) listed.emplace_back(host.FileHost, host.State);
      std::vector<std::pair<std::string, THostState>> expected = {{"pc02", THostState::Silent},
                                                                  {"pc03", THostState::Unreadable}};
      if (all) expected.emplace_back("pc01", THostState::Ok);
      EXPECT_EQ(listed, expected);
      EXPECT_EQ(fleet.Unlisted[THostState::Ok], all ? 0 : 1);
      EXPECT_EQ(fleet.Skipped.NotJson, 1);
      EXPECT_EQ(fleet.Skipped.NotOurs, 1);
      EXPECT_EQ(fleet.Skipped.Unreadable, 1);
      ASSERT_EQ(trends.count("pc01"), all ? 1u : 0u);
      if (!all) continue;
      // The window holds the host's reports from both folders whichever was read first: the
      // last slot (15 minutes) drawn by the newest of its reports with a load, the failover's
      // (its newest report has none), the slot two hours back by the primary's; the volume
      // from the oldest to the newest.
      const THostTrend& trend = trends.at("pc01");
      ASSERT_EQ(trend.Cpu.size(), 96u);
      EXPECT_EQ(trend.Cpu[95], 30);
      EXPECT_EQ(trend.Cpu[88], 10);
      ASSERT_EQ(trend.Volumes.size(), 1u);
      EXPECT_EQ(trend.Volumes[0].OldestPercent, 50);
      EXPECT_EQ(trend.Volumes[0].NewestPercent, 20);
    }
  }
  // A folder that cannot be read fails the whole reading, whichever it is.
  TFleet fleet;
  std::map<std::string, THostTrend> trends;
  std::string error;
  EXPECT_FALSE(ReadListedHosts({primary.File("none"), failover.Path()}, kNow, TStateRules{},
                               TListing{}, fleet, trends, error));
  EXPECT_NE(error.find(primary.File("none")), std::string::npos) << error;
}

// When a file was last read and written, in ms: its access and modification times.
std::pair<int64_t, int64_t> FileTimes(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {-1, -1};
  return {int64_t{st.st_atim.tv_sec} * 1000 + st.st_atim.tv_nsec / 1'000'000,
          int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1'000'000};
}

// A host file read after its last write, as a receiver's files always are: relatime would move
// its access time on the next read.
void WrittenAfterRead(const std::string& path, std::string_view bytes) {
  ASSERT_TRUE(WriteBytes(path, bytes));
  const timespec times[2] = {{(kNow - 86'400'000) / 1000, 0}, {kNow / 1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A trend maps a long file and copies its lines from there. It reads the same reports as the
// newest-first reader that preads; a file cut shorter under the mapping (a rotation by copy and
// truncate) ends the reading as unreadable instead of killing the process (SIGBUS).
TEST(FleetReader, ALongFileReadThroughItsMapping) {
  TTempFolder folder;
  std::string file;
  for (int i = 0; i < 1000; ++i) {
    const int64_t at = kNow - (1000 - i) * 60'000;
    file += ReceivedLine("pc01", at, at, R"("cpuLoad":")" + std::to_string(i % 100) + R"(.00%")");
  }
  ASSERT_GT(file.size(), 2 * TBackwardLines::kLargestRead);  // long enough to be mapped
  ASSERT_TRUE(WriteBytes(folder.File("pc01.log"), file));
  // A trend's needs, drawing every line.
  struct TEveryLine final : TLineNeeds {
    std::optional<int64_t> SkipFromMs() const override { return std::nullopt; }
    bool AddsNothing(std::string_view) const override { return false; }
  } every_line;
  const auto read = [&](const TLineNeeds* needs, const std::function<void(int)>& after) {
    TSeen seen;
    TSkipCounts skipped;
    TReportParser parser;
    const THostScan scan = ScanHost(
        folder.Path(), {"pc01"}, parser, skipped,
        [&](const TReport& r, int64_t at) {
          seen.Received.push_back(at);
          seen.Cpu.push_back(r.CpuLoad.value_or(-1));
          after(static_cast<int>(seen.Cpu.size()));
          return true;
        },
        needs);
    return std::make_tuple(seen.Cpu, scan.Unreadable, skipped.Unreadable);
  };
  const auto [by_pread, pread_unreadable, pread_count] = read(nullptr, [](int) {});
  const uint64_t before = HostBytesRead();
  const auto [mapped, mapped_unreadable, mapped_count] = read(&every_line, [](int) {});
  EXPECT_EQ(mapped, by_pread);
  ASSERT_EQ(mapped.size(), 1000u);
  EXPECT_FALSE(mapped_unreadable);
  EXPECT_GE(HostBytesRead() - before, file.size());  // the copies are counted as read

  const auto cut = [&](int visits) {
    if (visits == 10) {
      ASSERT_EQ(truncate(folder.File("pc01.log").c_str(), 4096), 0);
    }
  };
  const auto [after_cut, cut_unreadable, cut_count] = read(&every_line, cut);
  EXPECT_GE(after_cut.size(), 10u);
  EXPECT_LT(after_cut.size(), 1000u);
  EXPECT_TRUE(cut_unreadable);
  EXPECT_EQ(cut_count, 1);
}

// Reading the fleet writes no inode: the files' access times stay, where the kernel lets the
// reader ask (the files' owner, or root); a reader it refuses reads them all the same.
TEST(FleetReader, ReadingLeavesAccessTimesAlone) {
  TTempFolder folder;
  const std::string line = ReceivedLine("pc01", kNow, kNow, R"("cpuLoad":"1.00%")");
  WrittenAfterRead(folder.File("pc01.log"), line);
  WrittenAfterRead(folder.File("control"), line);
  ASSERT_EQ(ReadBytes(folder.File("control")), line);
  if (FileTimes(folder.File("control")).first == kNow - 86'400'000) {
    GTEST_SKIP() << "the file system of " << folder.Path() << " keeps no access times";
  }
  TFleet fleet;
  std::string error;
  ASSERT_TRUE(ReadFleet(folder.Path(), kNow, TStateRules{}, fleet, error)) << error;
  ASSERT_EQ(fleet.Hosts.size(), 1u);
  EXPECT_TRUE(fleet.Hosts[0].HasReport);
  EXPECT_EQ(FileTimes(folder.File("pc01.log")).first, kNow - 86'400'000);

  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // nobody: not the files' owner, so the kernel refuses to leave the access time alone.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    TFleet seen;
    std::string seen_error;
    const bool read = ReadFleet(folder.Path(), kNow, TStateRules{}, seen, seen_error);
    _exit(read && seen.Hosts.size() == 1 && seen.Hosts[0].HasReport && !seen.Hosts[0].Unreadable
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot become user nobody here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "another user's reading did not read the host";
}

}  // namespace
