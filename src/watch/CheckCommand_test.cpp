#include "watch/CheckCommand.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "TempFolder.h"
#include "WatchLines.h"
#include "watch/FleetReader.h"

namespace {

THostStatus Host(const std::string& name, THostState state, int64_t age_ms = 0, double cpu = 5) {
  THostStatus host;
  host.FileHost = name;
  host.State = state;
  host.HasReport = true;
  host.AgeMs = age_ms;
  host.Latest.CpuLoad = cpu;
  return host;
}

TFleet Fleet(std::vector<THostStatus> hosts) {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  fleet.Hosts = std::move(hosts);
  return fleet;
}

TEST(CheckCommand, AllWell) {
  const TCheckResult result =
      EvaluateCheck(Fleet({Host("a", THostState::Ok), Host("b", THostState::Ok)}), TCheckRules{});
  EXPECT_EQ(result.ExitCode, kPluginOk);
  EXPECT_EQ(result.Output,
            "VITALCASTER OK - all 2 hosts OK | hosts=2;;;0 silent=0;;;0 low_disk=0;;;0 "
            "cpu_high=0;;;0 ok=2;;;0 unverified=0;;;0 unreadable=0;;;0 clock_skew=0;;;0 "
            "skipped_lines=0;;;0 maintenance=0;;;0 retired=0;;;0\n");
}

TEST(CheckCommand, TheWorstHostDecides) {
  const TCheckRules rules;  // silent 3m warning, 10m critical; cpu 90 warning, 98 critical
  struct TCase {
    THostStatus Host;
    int Code;
  };
  THostStatus never = Host("never", THostState::Silent);
  never.HasReport = false;
  const TCase cases[] = {
      {Host("quiet", THostState::Silent, 200'000), kPluginWarning},
      {Host("long quiet", THostState::Silent, 600'000), kPluginCritical},
      {never, kPluginCritical},
      {Host("low", THostState::LowDisk), kPluginCritical},
      {Host("busy", THostState::CpuHigh, 0, 95), kPluginWarning},
      {Host("very busy", THostState::CpuHigh, 0, 98), kPluginCritical},
      {Host("forged", THostState::Unverified), kPluginCritical},
      {Host("skewed", THostState::ClockSkew), kPluginWarning},
      {Host("unreadable", THostState::Unreadable), kPluginUnknown},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Host.FileHost);
    EXPECT_EQ(EvaluateCheck(Fleet({c.Host, Host("ok", THostState::Ok)}), rules).ExitCode, c.Code);
  }
}

// The watch's own free-space threshold: WARNING below --free-low (the state), CRITICAL below
// --free-critical; the agent's alert stays CRITICAL whatever the share.
TEST(CheckCommand, FreeSpaceWarningThenCritical) {
  const auto low = [](const std::string& name, double c_free, bool alert = false) {
    THostStatus host = Host(name, THostState::LowDisk);
    host.Latest.Volumes = {{'C', false, c_free, 0, 0}, {'D', true, 40, 40, 100}};
    if (alert) host.Latest.Alert = "Low disk space";
    return host;
  };
  const TCheckRules rules;  // 10 % warning (the state), 5 % critical
  const struct {
    THostStatus Host;
    int Code;
    const char* Detail;
  } cases[] = {
      {low("a", 9.5), kPluginWarning, "WARNING: a LOW DISK C 9.50%\n"},
      {low("b", 5), kPluginWarning, "WARNING: b LOW DISK C 5.00%\n"},
      {low("c", 4.99), kPluginCritical, "CRITICAL: c LOW DISK C 4.99%\n"},
      {low("d", 40, true), kPluginCritical, "CRITICAL: d LOW DISK\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Detail);
    const TCheckResult result = EvaluateCheck(Fleet({c.Host}), rules);
    EXPECT_EQ(result.ExitCode, c.Code);
    EXPECT_NE(result.Output.find("\n" + std::string(c.Detail)), std::string::npos) << result.Output;
  }
}

TEST(CheckCommand, NamesTheHostsInTroubleAndDetailsThem) {
  const TCheckResult result =
      EvaluateCheck(Fleet({Host("pc42", THostState::Silent, 200'000),
                           Host("pc07", THostState::LowDisk), Host("pc01", THostState::Ok)}),
                    TCheckRules{});
  EXPECT_EQ(result.ExitCode, kPluginCritical);
  EXPECT_EQ(
      result.Output,
      "VITALCASTER CRITICAL - 2 of 3 hosts need attention: pc42 SILENT 3m20s, pc07 LOW DISK"
      " | hosts=3;;;0 silent=1;;;0 low_disk=1;;;0 cpu_high=0;;;0 ok=1;;;0 unverified=0;;;0 "
      "unreadable=0;;;0 clock_skew=0;;;0 skipped_lines=0;;;0 maintenance=0;;;0 retired=0;;;0\n"
      "WARNING: pc42 SILENT 3m20s\n"
      "CRITICAL: pc07 LOW DISK\n");
}

// A sender's host name is outside text: nothing in it starts the performance data, ends the
// line or looks like a label.
TEST(CheckCommand, AHostNameNeverBreaksThePluginOutput) {
  const TCheckResult result = EvaluateCheck(
      Fleet({Host("a|b=1", THostState::LowDisk), Host("x\nCRITICAL: 'y'", THostState::LowDisk)}),
      TCheckRules{});
  EXPECT_EQ(
      result.Output,
      "VITALCASTER CRITICAL - 2 of 2 hosts need attention: a\\x7cb\\x3d1 LOW DISK, "
      "x\\x0aCRITICAL: \\x27y\\x27 LOW DISK"
      " | hosts=2;;;0 silent=0;;;0 low_disk=2;;;0 cpu_high=0;;;0 ok=0;;;0 unverified=0;;;0 "
      "unreadable=0;;;0 clock_skew=0;;;0 skipped_lines=0;;;0 maintenance=0;;;0 retired=0;;;0\n"
      "CRITICAL: a\\x7cb\\x3d1 LOW DISK\n"
      "CRITICAL: x\\x0aCRITICAL: \\x27y\\x27 LOW DISK\n");
  EXPECT_EQ(std::count(result.Output.begin(), result.Output.end(), '|'), 1);
}

TEST(CheckCommand, UnverifiedUnreadableAndClockSkew) {
  THostStatus unverified = Host("pc01", THostState::Unverified);
  unverified.Latest.TlsName = "pc02.example.org";
  THostStatus unreadable = Host("pc03", THostState::Unreadable);
  unreadable.HasReport = false;
  THostStatus skewed = Host("pc04", THostState::ClockSkew);
  skewed.Latest.Rfc5424 = true;
  skewed.Latest.ReceivedMs = 1797233326000;
  skewed.Latest.TimeMs = 1797233326000 - 7'200'000;
  const TCheckResult result = EvaluateCheck(Fleet({unverified, unreadable, skewed}), {});
  EXPECT_EQ(result.ExitCode, kPluginCritical);
  EXPECT_EQ(result.Output.substr(result.Output.find('\n') + 1),
            "CRITICAL: pc01 UNVERIFIED (certificate: pc02.example.org)\n"
            "UNKNOWN: pc03 UNREADABLE (a report file of the host cannot be read)\n"
            "WARNING: pc04 CLOCK SKEW -2h00m\n");
  // The worst decides: CRITICAL, then WARNING, then UNKNOWN.
  EXPECT_EQ(EvaluateCheck(Fleet({unreadable, skewed}), {}).ExitCode, kPluginWarning);
  EXPECT_EQ(EvaluateCheck(Fleet({unreadable, Host("ok", THostState::Ok)}), {}).ExitCode,
            kPluginUnknown);
}

TEST(CheckCommand, TheFirstLineNamesTenHostsAtMost) {
  std::vector<THostStatus> hosts;
  for (int i = 0; i < 12; ++i)
    hosts.push_back(Host("h" + std::to_string(i), THostState::CpuHigh, 0, 91));
  const TCheckResult result = EvaluateCheck(Fleet(hosts), TCheckRules{});
  const std::string first = result.Output.substr(0, result.Output.find('\n'));
  EXPECT_NE(first.find("h9 CPU HIGH 91.00% and 2 more |"), std::string::npos) << first;
  EXPECT_EQ(std::count(result.Output.begin(), result.Output.end(), '\n'), 13);
}

TEST(CheckCommand, UnknownWithoutHosts) {
  const TCheckResult result = EvaluateCheck(Fleet({}), TCheckRules{});
  EXPECT_EQ(result.ExitCode, kPluginUnknown);
  EXPECT_EQ(result.Output, "VITALCASTER UNKNOWN - no host files in /var/log/vitalcaster\n");
}

// A watched service not running is CRITICAL and named with its host; memory in the style of the
// CPU load. The names are the sender's text and never break the plugin output.
TEST(CheckCommand, ServicesAndMemory) {
  THostStatus down = Host("pc01", THostState::ServiceDown);
  down.Latest.Services = {{"cron", "running"}, {"ssh", "stopped"}, {"x|y\nz", "missing"}};
  THostStatus full = Host("pc02", THostState::MemHigh);
  full.Latest.MemUsed = 93.5f;
  full.Latest.SwapUsed = 10.0f;
  THostStatus fuller = Host("pc03", THostState::MemHigh);
  fuller.Latest.MemUsed = 98.0f;
  const TCheckResult result = EvaluateCheck(Fleet({down, full, Host("ok", THostState::Ok)}), {});
  EXPECT_EQ(result.ExitCode, kPluginCritical);
  EXPECT_EQ(result.Output,
            "VITALCASTER CRITICAL - 2 of 3 hosts need attention: pc01 SERVICE DOWN ssh stopped, "
            "x\\x7cy\\x0az missing, pc02 MEM HIGH 93.50% swap 10.00% | hosts=3;;;0 silent=0;;;0 "
            "low_disk=0;;;0 cpu_high=0;;;0 ok=1;;;0 unverified=0;;;0 unreadable=0;;;0 "
            "clock_skew=0;;;0 service_down=1;;;0 mem_high=1;;;0 skipped_lines=0;;;0 "
            "maintenance=0;;;0 retired=0;;;0\n"
            "CRITICAL: pc01 SERVICE DOWN ssh stopped, x\\x7cy\\x0az missing\n"
            "WARNING: pc02 MEM HIGH 93.50% swap 10.00%\n");
  EXPECT_EQ(EvaluateCheck(Fleet({full}), {}).ExitCode, kPluginWarning);
  EXPECT_EQ(EvaluateCheck(Fleet({fuller}), {}).ExitCode, kPluginCritical);
}

// check keeps only the hosts it names, and says what it said with every host kept: the OK
// hosts' memory figures and services still show in the performance data.
TEST(CheckCommand, OkHostsCountedNotKept) {
  const int64_t now = 1797233326000;
  struct TCase {
    const char* Host;
    int64_t AgeMs;
    const char* Members;
  };
  const TCase fleets[][3] = {
      {{"ok-mem", 0, R"("cpuLoad":"1.00%","memUsed":"20.00%")"},
       {"ok-svc", 0, R"("cpuLoad":"1.00%","svc_cron":"running")"},
       {"silent", 3'600'000, R"("cpuLoad":"1.00%")"}},
      {{"ok", 0, R"("cpuLoad":"1.00%")"},
       {"busy", 0, R"("cpuLoad":"99.00%","memUsed":"20.00%")"},
       {"low", 0, R"("drv_C":"1.00%")"}},
      {{"a", 0, R"("cpuLoad":"1.00%")"}, {"b", 0, "{}"}, {"c", 0, R"("svc_ssh":"running")"}},
  };
  for (const auto& hosts : fleets) {
    TTempFolder folder;
    for (const TCase& host : hosts) {
      ASSERT_TRUE(WriteBytes(folder.File(std::string(host.Host) + ".log"),
                             ReceivedLine(host.Host, now - host.AgeMs, now - host.AgeMs,
                                          std::string(host.Members) == "{}" ? "" : host.Members)));
    }
    TFleet every, named;
    std::string error;
    ASSERT_TRUE(ReadFleet({folder.Path()}, now, TStateRules{}, every, error)) << error;
    ASSERT_TRUE(ReadHostsNotOk({folder.Path()}, now, TStateRules{}, named, error)) << error;
    const TCheckResult expected = EvaluateCheck(every, TCheckRules{});
    SCOPED_TRACE(expected.Output);
    EXPECT_EQ(EvaluateCheck(named, TCheckRules{}).Output, expected.Output);
    EXPECT_EQ(named.Hosts.size(),
              static_cast<size_t>(std::count_if(
                  every.Hosts.begin(), every.Hosts.end(),
                  [](const THostStatus& host) { return host.State != THostState::Ok; })));
  }
}

}  // namespace
