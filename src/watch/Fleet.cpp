#include "watch/Fleet.h"

#include <algorithm>

std::string_view StateName(THostState state) {
  switch (state) {
    case THostState::Silent:
      return "SILENT";
    case THostState::LowDisk:
      return "LOW DISK";
    case THostState::CpuHigh:
      return "CPU HIGH";
    case THostState::Ok:
      break;
  }
  return "OK";
}

THostState Classify(const THostStatus& host, const TStateRules& rules) {
  if (!host.HasReport || host.AgeMs >= rules.SilentAfterMs) return THostState::Silent;
  if (host.Latest.Alert) return THostState::LowDisk;
  if (host.Latest.CpuLoad && *host.Latest.CpuLoad >= rules.CpuHighPercent) {
    return THostState::CpuHigh;
  }
  return THostState::Ok;
}

THostStatus MakeHostStatus(const std::string& host, const THostScan& scan, int64_t now_ms,
                           const TStateRules& rules) {
  THostStatus status;
  status.Host = host;
  status.HasReport = scan.HasReport;
  if (scan.HasReport) {
    status.Latest = scan.Latest;
    status.ReceivedMs = scan.ReceivedMs;
    status.AgeMs = std::max<int64_t>(0, now_ms - scan.ReceivedMs);
  }
  status.State = Classify(status, rules);
  return status;
}

void OrderForAttention(std::vector<THostStatus>& hosts) {
  std::sort(hosts.begin(), hosts.end(), [](const THostStatus& a, const THostStatus& b) {
    if (a.State != b.State) return a.State < b.State;
    return a.Host < b.Host;
  });
}

TStateCounts CountStates(const TFleet& fleet) {
  TStateCounts counts;
  for (const THostStatus& host : fleet.Hosts) ++counts.Of[static_cast<int>(host.State)];
  return counts;
}

std::string StateSummary(const TStateCounts& counts) {
  return std::to_string(counts[THostState::Silent]) + " silent, " +
         std::to_string(counts[THostState::LowDisk]) + " low disk, " +
         std::to_string(counts[THostState::CpuHigh]) + " cpu high, " +
         std::to_string(counts[THostState::Ok]) + " ok";
}

namespace {

// "1 line" / "2 lines"
std::string Count(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

std::string SkipSummary(const TSkipCounts& s) {
  std::string text;
  if (s.SkippedLines() == 0) {
    text = "no lines skipped";
  } else {
    std::string reasons;
    const auto reason = [&reasons](int64_t n, std::string_view what) {
      if (n == 0) return;
      if (!reasons.empty()) reasons += ", ";
      reasons += std::to_string(n) + " " + std::string(what);
    };
    reason(s.NotJson, "not JSON");
    reason(s.NotOurs, "not a report");
    reason(s.BadTime, "bad time");
    reason(s.TooLong, "too long");
    text = "skipped " + Count(s.SkippedLines(), "line", "lines") + " (" + reasons + ")";
  }
  if (s.BadValues > 0) text += "; " + Count(s.BadValues, "value", "values") + " unreadable";
  if (s.Incomplete > 0)
    text += "; " + Count(s.Incomplete, "line", "lines") + " still being written";
  if (s.Unreadable > 0) text += "; " + Count(s.Unreadable, "file", "files") + " unreadable";
  return text;
}

bool ReadFleetWith(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                   const THostReader& read_host, TFleet& fleet, std::string& error) {
  fleet = TFleet{};
  fleet.Dir = dir;
  fleet.NowMs = now_ms;
  std::vector<std::string> hosts;
  if (!ListHosts(dir, hosts, error)) return false;
  TReportParser parser;
  for (const std::string& host : hosts) {
    const THostScan scan = read_host(dir, host, parser, fleet.Skipped);
    fleet.Hosts.push_back(MakeHostStatus(host, scan, now_ms, rules));
  }
  OrderForAttention(fleet.Hosts);
  return true;
}

bool ReadFleet(const std::string& dir, int64_t now_ms, const TStateRules& rules, TFleet& fleet,
               std::string& error) {
  const THostReader newest_only = [](const std::string& folder, const std::string& host,
                                     TReportParser& parser, TSkipCounts& skipped) {
    return ScanHost(folder, host, parser, skipped, [](const TReport&, int64_t) { return false; });
  };
  return ReadFleetWith(dir, now_ms, rules, newest_only, fleet, error);
}
