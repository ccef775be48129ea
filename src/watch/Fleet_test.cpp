#include "watch/Fleet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "WatchLines.h"
#include "watch/FleetReader.h"

namespace {

THostStatus Host(const std::string& name, int64_t age_ms, std::optional<double> cpu,
                 bool alert = false) {
  THostStatus host;
  host.FileHost = name;
  host.HasReport = true;
  host.AgeMs = age_ms;
  host.Latest.CpuLoad = cpu;
  if (alert) host.Latest.Alert = "Low disk space";
  return host;
}

THostStatus Sent(THostStatus host, int64_t offset_ms, bool rfc5424 = true) {
  host.Latest.ReceivedMs = 1797233326000;
  host.Latest.TimeMs = 1797233326000 + offset_ms;
  host.Latest.Rfc5424 = rfc5424;
  return host;
}

// Volumes as reported: "C" at `c` % free, and "D" as free/total GB.
THostStatus Volumes(THostStatus host, double c, int64_t d_free_gb = 50, int64_t d_total_gb = 100) {
  host.Latest.Volumes = {
      {'C', false, c, 0, 0},
      {'D', true, d_total_gb > 0 ? 100.0 * d_free_gb / d_total_gb : 0, d_free_gb, d_total_gb}};
  return host;
}

// A report that came with a client certificate: one that names the host it sent, or another.
THostStatus Certified(THostStatus host, const std::string& common_name, bool names_host) {
  host.Latest.TlsName = common_name;
  host.Latest.TlsNamesHost = names_host;
  return host;
}

TEST(Fleet, StateFromTheNewestReport) {
  const TStateRules rules;  // 3 minutes, 90 %, 5 minutes of skew
  struct TCase {
    THostStatus Host;
    THostState State;
  };
  THostStatus never = Host("never", 0, std::nullopt);
  never.HasReport = false;
  THostStatus unreadable = Host("unreadable", 0, 12.0);
  unreadable.Unreadable = true;
  THostStatus unreadable_only = never;
  unreadable_only.Unreadable = true;
  const TCase cases[] = {
      {Host("fresh", 0, 12.0), THostState::Ok},
      {Host("no cpu", 0, std::nullopt), THostState::Ok},
      {Host("busy", 0, 90.0), THostState::CpuHigh},
      {Host("almost busy", 0, 89.99), THostState::Ok},
      {Host("alert", 0, 99.0, true), THostState::LowDisk},
      {Host("almost silent", 179'999, 12.0), THostState::Ok},
      {Host("silent", 180'000, 12.0), THostState::Silent},
      {Host("silent alert", 600'000, 99.0, true), THostState::Silent},
      {never, THostState::Silent},
      {unreadable, THostState::Unreadable},
      {unreadable_only, THostState::Unreadable},
      {Sent(Host("skew ahead", 0, 95.0), 300'001), THostState::ClockSkew},
      {Sent(Host("skew behind", 0, 12.0), -7'200'000), THostState::ClockSkew},
      {Sent(Host("skew allowed", 0, 12.0), -300'000), THostState::Ok},
      {Sent(Host("skew of a BSD clock", 0, 12.0), 7'200'000, false), THostState::Ok},
      {Sent(Host("skew but low disk", 0, 12.0, true), 7'200'000), THostState::LowDisk},
      {Volumes(Host("roomy", 0, 12.0), 10.0), THostState::Ok},
      {Volumes(Host("C low", 0, 12.0), 9.99), THostState::LowDisk},
      {Volumes(Host("D low in GB", 0, 12.0), 50, 9, 100), THostState::LowDisk},
      {Volumes(Host("D of no size", 0, 12.0), 50, 0, 0), THostState::Ok},
      {Volumes(Host("low and busy", 0, 99.0), 1), THostState::LowDisk},
      {Volumes(Host("low but silent", 180'000, 12.0), 1), THostState::Silent},
      {Certified(Host("pc01", 0, 12.0), "pc01", true), THostState::Ok},
      {Certified(Host("pc01", 0, 12.0), "PC02", false), THostState::Unverified},
      {Certified(Host("pc01", 600'000, 12.0, true), "evil", false), THostState::Unverified},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host.FileHost);
    EXPECT_EQ(Classify(c.Host, rules), c.State);
  }
  TStateRules strict;
  strict.SilentAfterMs = 5'000;
  strict.CpuHighPercent = 10;
  strict.MaxSkewMs = 1'000;
  EXPECT_EQ(Classify(Host("h", 5'000, 1.0), strict), THostState::Silent);
  EXPECT_EQ(Classify(Host("h", 4'000, 10.0), strict), THostState::CpuHigh);
  EXPECT_EQ(Classify(Sent(Host("h", 0, 1.0), 1'001), strict), THostState::ClockSkew);
  TStateRules free_off;
  free_off.FreeLowPercent = 0;
  EXPECT_EQ(Classify(Volumes(Host("h", 0, 1.0), 0), free_off), THostState::Ok);
  strict.FreeLowPercent = 60;
  EXPECT_EQ(Classify(Volumes(Host("h", 0, 1.0), 70), strict), THostState::LowDisk);  // D 50 %
}

// An entry of the maintenance file covers every state but UNVERIFIED (a forged report is no
// planned silence); the retention retires a host silent past it, whatever its state.
TEST(Fleet, MaintenanceAndRetirement) {
  TStateRules rules;
  rules.Maintenance = {{"lab-*", 1797300000000, "move"}, {"pc01", 1797300000000, ""}};
  THostStatus unreadable = Host("lab-2", 0, 12.0);
  unreadable.Unreadable = true;
  THostStatus never = Host("lab-3", 0, std::nullopt);
  never.HasReport = false;
  const struct {
    THostStatus Host;
    THostState State;
  } cases[] = {
      {Host("pc01", 0, 12.0), THostState::Maintenance},
      {Host("PC01", 3'600'000, 12.0), THostState::Maintenance},
      {Host("lab-1", 0, 99.0, true), THostState::Maintenance},
      {unreadable, THostState::Maintenance},
      {never, THostState::Maintenance},
      {Certified(Host("lab-4", 0, 12.0), "pc09", false), THostState::Unverified},
      {Host("pc02", 3'600'000, 12.0), THostState::Silent},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Host.FileHost);
    EXPECT_EQ(Classify(c.Host, rules), c.State);
  }
  const THostStatus planned = MakeHostStatus(
      "lab-9", THostScan{true, Report(5.0, 50), 1797233326000, false}, 1797233326000, rules);
  EXPECT_EQ(planned.State, THostState::Maintenance);
  ASSERT_NE(planned.Maintenance, nullptr);
  EXPECT_EQ(planned.Maintenance->UntilMs, 1797300000000);
  EXPECT_EQ(planned.Maintenance->Reason, "move");
  EXPECT_FALSE(planned.Retired);
  rules.RetireAfterMs = 86'400'000;
  const auto retired = [&rules](const char* host, int64_t age_ms) {
    return MakeHostStatus(host, THostScan{true, Report(5.0, 50), 1797233326000 - age_ms, false},
                          1797233326000, rules)
        .Retired;
  };
  EXPECT_TRUE(retired("old", 86'400'000));
  EXPECT_TRUE(retired("lab-old", 90 * 86'400'000LL));  // maintenance does not keep it listed
  EXPECT_FALSE(retired("recent", 86'399'999));
  EXPECT_FALSE(MakeHostStatus("no report", THostScan{}, 1797233326000, rules).Retired);
  rules.RetireAfterMs = 0;
  EXPECT_FALSE(retired("old but kept", 400 * 86'400'000LL));
}

// In any order, and in name order as a folder gives them (where the state alone decides); the
// hosts keep their own fields through the reordering.
TEST(Fleet, TroubleFirstThenByName) {
  const std::vector<std::pair<std::string, THostState>> given = {
      {"b-ok", THostState::Ok},
      {"a-ok", THostState::Ok},
      {"z-cpu", THostState::CpuHigh},
      {"y-low", THostState::LowDisk},
      {"x-silent", THostState::Silent},
      {"c-low", THostState::LowDisk},
      {"w-skew", THostState::ClockSkew},
      {"v-unread", THostState::Unreadable},
      {"u-unverified", THostState::Unverified}};
  std::vector<std::pair<std::string, THostState>> by_name = given;
  std::sort(by_name.begin(), by_name.end());
  for (const auto& order : {given, by_name}) {
    std::vector<THostStatus> hosts;
    for (const auto& [name, state] : order) {
      THostStatus host;
      host.FileHost = name;
      host.State = state;
      host.Latest.TlsName = name + ".example.org";
      hosts.push_back(host);
    }
    OrderForAttention(hosts);
    std::vector<std::string> names;
    for (const THostStatus& host : hosts) {
      names.push_back(host.FileHost);
      EXPECT_EQ(host.Latest.TlsName, host.FileHost + ".example.org");
    }
    EXPECT_EQ(names, (std::vector<std::string>{"u-unverified", "x-silent", "v-unread", "c-low",
                                               "y-low", "w-skew", "z-cpu", "a-ok", "b-ok"}));
  }
  // A fleet on a good day: a few hosts ahead of many OK ones, in name order as a folder gives
  // them, the first and the last among them.
  for (const std::vector<size_t>& ahead : {std::vector<size_t>{0, 17, 63}, {5}, {63}, {}}) {
    std::vector<THostStatus> hosts(64);
    std::vector<std::string> expected;
    for (size_t i = 0; i < hosts.size(); ++i) {
      hosts[i].FileHost = "pc" + std::to_string(100 + i);
      hosts[i].State = THostState::Ok;
      hosts[i].Latest.TlsName = hosts[i].FileHost + ".example.org";
    }
    // The first of them low on disk, the others silent: ahead of it in attention.
    for (size_t i = 0; i < ahead.size(); ++i) {
      hosts[ahead[i]].State = i == 0 ? THostState::LowDisk : THostState::Silent;
    }
    for (const THostState state : kStates) {
      for (const THostStatus& host : hosts) {
        if (host.State == state) expected.push_back(host.FileHost);
      }
    }
    OrderForAttention(hosts);
    std::vector<std::string> names;
    for (const THostStatus& host : hosts) {
      names.push_back(host.FileHost);
      EXPECT_EQ(host.Latest.TlsName, host.FileHost + ".example.org");
    }
    EXPECT_EQ(names, expected);
  }
}

TEST(Fleet, Summaries) {
  TFleet fleet;
  for (THostState state : {THostState::Ok, THostState::Ok, THostState::Silent}) {
    THostStatus host;
    host.State = state;
    fleet.Hosts.push_back(host);
  }
  EXPECT_EQ(StateSummary(CountStates(fleet)), "1 silent, 0 low disk, 0 cpu high, 2 ok");
  fleet.Unlisted.Add(THostState::Unverified);
  fleet.Unlisted.Add(THostState::ClockSkew);
  fleet.Unlisted.Add(THostState::Ok);
  EXPECT_EQ(StateSummary(CountStates(fleet)),
            "1 unverified, 1 silent, 0 low disk, 1 clock skew, 0 cpu high, 3 ok");
  EXPECT_EQ(CountStates(fleet).Total(), 6);
  TSkipCounts skipped;
  EXPECT_EQ(SkipSummary(skipped), "no lines skipped");
  skipped.NotJson = 2;
  skipped.NotOurs = 1;
  skipped.BadValues = 1;
  skipped.Incomplete = 1;
  skipped.NotFiles = 1;
  EXPECT_EQ(SkipSummary(skipped),
            "skipped 3 lines (2 not JSON, 1 not a report); 1 value unreadable; 1 line still being "
            "written; 1 FIFO, device or socket passed over");
}

TEST(Fleet, ReadsTheNewestReportOfEveryHost) {
  TTempFolder folder;
  const int64_t now = 1797233326000;
  ASSERT_TRUE(
      WriteBytes(folder.File("pc01.log"), ReportLine("pc01", now - 60'000, R"("cpuLoad":"5.00%")") +
                                              ReportLine("pc01", now, R"("cpuLoad":"95.00%")")));
  ASSERT_TRUE(WriteBytes(folder.File("pc02.log"), "not json\n"));
  TFleet fleet;
  std::string error;
  ASSERT_TRUE(ReadFleet(folder.Path(), now, TStateRules{}, fleet, error));
  ASSERT_EQ(fleet.Hosts.size(), 2u);
  EXPECT_EQ(fleet.Hosts[0].FileHost, "pc02");  // files, but no report: silent
  EXPECT_EQ(fleet.Hosts[0].State, THostState::Silent);
  EXPECT_FALSE(fleet.Hosts[0].HasReport);
  EXPECT_EQ(fleet.Skipped.NotJson, 1);
  // The newest report arrived when the file was written (a moment ago), whatever its "time".
  const int64_t written = fleet.Hosts[1].ReceivedMs;
  EXPECT_GT(written, now);
  ASSERT_TRUE(ReadFleet(folder.Path(), written + 1'000, TStateRules{}, fleet, error));
  EXPECT_EQ(fleet.Hosts[1].State, THostState::CpuHigh);
  EXPECT_EQ(fleet.Hosts[1].AgeMs, 1'000);
  ASSERT_TRUE(ReadFleet(folder.Path(), written + 180'000, TStateRules{}, fleet, error));
  EXPECT_EQ(fleet.Hosts[1].State, THostState::Silent);
}

// The newest report as a JSON line decides UNVERIFIED: a "tls_cn" that does not name "host".
TEST(Fleet, UnverifiedFromReceiverLines) {
  TTempFolder folder;
  const int64_t now = 1797233326000;
  struct TCase {
    const char* Host;
    const char* More;  // top-level members beside the usual ones
    THostState State;
  };
  const TCase cases[] = {
      {"pc01", R"("tls_cn":"pc01")", THostState::Ok},
      {"PC02", R"("tls_cn":"pc02.example.org")", THostState::Ok},
      {"pc03", R"("tls_cn":"pc04.example.org")", THostState::Unverified},
      {"pc05", R"("tls_cn":"pc05x")", THostState::Unverified},
      {"pc06", R"("tls_cn":7)", THostState::Unverified},
      {"pc07", "", THostState::Ok},  // UDP, TCP, one-way TLS: no certificate to judge
  };
  for (const TCase& c : cases) {
    ASSERT_TRUE(WriteBytes(folder.File(std::string(c.Host) + ".log"),
                           ReceivedLine(c.Host, now, now, R"("cpuLoad":"1.00%")", c.More)));
  }
  TFleet fleet;
  std::string error;
  ASSERT_TRUE(ReadFleet(folder.Path(), now + 1'000, TStateRules{}, fleet, error));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host);
    const auto host = std::find_if(fleet.Hosts.begin(), fleet.Hosts.end(),
                                   [&c](const THostStatus& h) { return h.FileHost == c.Host; });
    ASSERT_NE(host, fleet.Hosts.end());
    EXPECT_EQ(host->State, c.State);
  }
  // A later report with the host's own certificate: verified again.
  ASSERT_TRUE(WriteBytes(folder.File("pc03.log"),
                         ReceivedLine("pc03", now, now, "", R"("tls_cn":"pc04.example.org")") +
                             ReceivedLine("pc03", now, now + 500, "", R"("tls_cn":"PC03")")));
  ASSERT_TRUE(ReadFleet(folder.Path(), now + 1'000, TStateRules{}, fleet, error));
  EXPECT_EQ(CountStates(fleet)[THostState::Unverified], 2);
}

TEST(Fleet, ServicesAndMemory) {
  struct TCase {
    const char* name;
    std::vector<TServiceReading> services;
    std::optional<float> mem;
    bool alert;
    THostState state;
  };
  const TCase cases[] = {
      {"every service running",
       {{"cron", "running"}, {"ssh", "running"}},
       50,
       false,
       THostState::Ok},
      {"one stopped",
       {{"cron", "running"}, {"ssh", "stopped"}},
       50,
       false,
       THostState::ServiceDown},
      {"missing and unknown are not running",
       {{"x", "missing"}},
       std::nullopt,
       false,
       THostState::ServiceDown},
      {"unknown", {{"x", "unknown"}}, std::nullopt, false, THostState::ServiceDown},
      {"low disk comes first", {{"x", "failed"}}, 95, true, THostState::LowDisk},
      {"memory at the threshold", {}, 90, false, THostState::MemHigh},
      {"memory just below", {}, 89.99f, false, THostState::Ok},
      {"a service down before memory", {{"x", "stopped"}}, 99, false, THostState::ServiceDown},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    THostStatus host;
    host.FileHost = "pc01";
    host.HasReport = true;
    host.Latest.Services = c.services;
    host.Latest.MemUsed = c.mem;
    if (c.alert) host.Latest.Alert = "Low disk space";
    EXPECT_EQ(Classify(host, TStateRules{}), c.state);
  }
  TStateCounts counts;
  counts.Add(THostState::ServiceDown);
  counts.Add(THostState::MemHigh);
  EXPECT_EQ(StateSummary(counts),
            "0 silent, 0 low disk, 1 service down, 0 cpu high, 1 mem high, 0 ok");
  EXPECT_LT(THostState::ServiceDown, THostState::ClockSkew);  // attention: right after LOW DISK
}

// Two receivers (a primary and its failover): each host is judged by its newest report in
// either folder, wherever it is; a host of one folder alone is as that folder has it.
TEST(Fleet, AcrossReceiversTheNewestReportCounts) {
  TTempFolder primary;
  TTempFolder failover;
  const int64_t now = 1797233326000;
  const int64_t old = now - 600'000;  // SILENT by the default rules
  const auto file = [](TTempFolder& folder, const char* host, int64_t received, const char* cpu) {
    return WriteBytes(
        folder.File(std::string(host) + ".log"),
        ReceivedLine(host, received, received, std::string(R"("cpuLoad":")") + cpu + R"(%")"));
  };
  // pc01 moved to the failover receiver, pc02 came back to the primary, pc03 and pc04 are in one
  // folder each, pc05 stopped reporting to both, pc06 has a file but no report in the failover.
  ASSERT_TRUE(file(primary, "pc01", old, "1.00"));
  ASSERT_TRUE(file(failover, "pc01", now - 1'000, "95.00"));
  ASSERT_TRUE(file(primary, "pc02", now - 2'000, "2.00"));
  ASSERT_TRUE(file(failover, "pc02", old, "99.00"));
  ASSERT_TRUE(file(primary, "pc03", now - 1'000, "3.00"));
  ASSERT_TRUE(file(failover, "pc04", old, "4.00"));
  ASSERT_TRUE(file(primary, "pc05", old, "5.00"));
  ASSERT_TRUE(file(failover, "pc05", old - 1'000, "5.00"));
  ASSERT_TRUE(file(primary, "pc06", now - 1'000, "6.00"));
  ASSERT_TRUE(WriteBytes(failover.File("pc06.log"), "not json\n"));
  TFleet fleet;
  std::string error;
  ASSERT_TRUE(ReadFleet({primary.Path(), failover.Path()}, now, TStateRules{}, fleet, error))
      << error;
  EXPECT_EQ(fleet.Dir, primary.Path() + ", " + failover.Path());
  EXPECT_EQ(fleet.Skipped.NotJson, 1);
  struct TCase {
    const char* Host;
    THostState State;
    double Cpu;  // from the report that counted
  };
  const TCase cases[] = {
      {"pc01", THostState::CpuHigh, 95}, {"pc02", THostState::Ok, 2},
      {"pc03", THostState::Ok, 3},       {"pc04", THostState::Silent, 4},
      {"pc05", THostState::Silent, 5},   {"pc06", THostState::Ok, 6},
  };
  ASSERT_EQ(fleet.Hosts.size(), std::size(cases));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host);
    const auto host = std::find_if(fleet.Hosts.begin(), fleet.Hosts.end(),
                                   [&c](const THostStatus& h) { return h.FileHost == c.Host; });
    ASSERT_NE(host, fleet.Hosts.end());
    EXPECT_EQ(host->State, c.State);
    EXPECT_EQ(host->Latest.CpuLoad, c.Cpu);
  }
  EXPECT_TRUE(std::is_sorted(fleet.Hosts.begin(), fleet.Hosts.end(), InOrderOfAttention));
  // Retired only when the newest report in every folder is that old: pc05 alone (and pc04,
  // which the failover alone heard, long ago); pc01 and pc02 are old in one folder only.
  TStateRules retiring;
  retiring.RetireAfterMs = 300'000;
  ASSERT_TRUE(ReadFleet({primary.Path(), failover.Path()}, now, retiring, fleet, error)) << error;
  EXPECT_EQ(fleet.Retired, 2);
  std::vector<std::string> listed;
  for (const THostStatus& host : fleet.Hosts) listed.push_back(host.FileHost);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"pc01", "pc02", "pc03", "pc06"}));
  // A folder that cannot be read fails the whole reading.
  EXPECT_FALSE(
      ReadFleet({primary.Path(), primary.Path() + "/none"}, now, TStateRules{}, fleet, error));
}

}  // namespace
