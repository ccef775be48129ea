#include "watch/Fleet.h"

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "WatchLines.h"

namespace {

THostStatus Host(const std::string& name, int64_t age_ms, std::optional<double> cpu,
                 bool alert = false) {
  THostStatus host;
  host.Host = name;
  host.HasReport = true;
  host.AgeMs = age_ms;
  host.Latest.CpuLoad = cpu;
  if (alert) host.Latest.Alert = "Low disk space";
  return host;
}

TEST(Fleet, StateFromTheNewestReport) {
  const TStateRules rules;  // 3 minutes, 90 %
  struct TCase {
    THostStatus Host;
    THostState State;
  };
  THostStatus never = Host("never", 0, std::nullopt);
  never.HasReport = false;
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
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host.Host);
    EXPECT_EQ(Classify(c.Host, rules), c.State);
  }
  TStateRules strict;
  strict.SilentAfterMs = 5'000;
  strict.CpuHighPercent = 10;
  EXPECT_EQ(Classify(Host("h", 5'000, 1.0), strict), THostState::Silent);
  EXPECT_EQ(Classify(Host("h", 4'000, 10.0), strict), THostState::CpuHigh);
}

TEST(Fleet, TroubleFirstThenByName) {
  std::vector<THostStatus> hosts;
  for (const auto& [name, state] :
       std::vector<std::pair<std::string, THostState>>{{"b-ok", THostState::Ok},
                                                       {"a-ok", THostState::Ok},
                                                       {"z-cpu", THostState::CpuHigh},
                                                       {"y-low", THostState::LowDisk},
                                                       {"x-silent", THostState::Silent},
                                                       {"c-low", THostState::LowDisk}}) {
    THostStatus host;
    host.Host = name;
    host.State = state;
    hosts.push_back(host);
  }
  OrderForAttention(hosts);
  std::vector<std::string> names;
  for (const THostStatus& host : hosts) names.push_back(host.Host);
  EXPECT_EQ(names,
            (std::vector<std::string>{"x-silent", "c-low", "y-low", "z-cpu", "a-ok", "b-ok"}));
}

TEST(Fleet, Summaries) {
  TFleet fleet;
  for (THostState state : {THostState::Ok, THostState::Ok, THostState::Silent}) {
    THostStatus host;
    host.State = state;
    fleet.Hosts.push_back(host);
  }
  EXPECT_EQ(StateSummary(CountStates(fleet)), "1 silent, 0 low disk, 0 cpu high, 2 ok");
  TSkipCounts skipped;
  EXPECT_EQ(SkipSummary(skipped), "no lines skipped");
  skipped.NotJson = 2;
  skipped.NotOurs = 1;
  skipped.BadValues = 1;
  skipped.Incomplete = 1;
  EXPECT_EQ(SkipSummary(skipped),
            "skipped 3 lines (2 not JSON, 1 not a report); 1 value unreadable; 1 line still being "
            "written");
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
  EXPECT_EQ(fleet.Hosts[0].Host, "pc02");  // files, but no report: silent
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

}  // namespace
