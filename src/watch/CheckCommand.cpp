#include "watch/CheckCommand.h"

#include <algorithm>

#include "watch/Format.h"

namespace {

constexpr size_t kNamedInSummary = 10;  // the first line stays short; the rest follow below

std::string_view CodeName(int code) {
  switch (code) {
    case kPluginOk:
      return "OK";
    case kPluginWarning:
      return "WARNING";
    case kPluginCritical:
      return "CRITICAL";
    default:
      break;
  }
  return "UNKNOWN";
}

int HostCode(const THostStatus& host, const TCheckRules& rules) {
  switch (host.State) {
    case THostState::Silent:
      return !host.HasReport || host.AgeMs >= rules.SilentCriticalMs ? kPluginCritical
                                                                     : kPluginWarning;
    case THostState::LowDisk:
      return kPluginCritical;
    case THostState::CpuHigh:
      return *host.Latest.CpuLoad >= rules.CpuCriticalPercent ? kPluginCritical : kPluginWarning;
    case THostState::Ok:
      break;
  }
  return kPluginOk;
}

// "pc42 SILENT 12m05s", "pc07 LOW DISK", "pc03 CPU HIGH 97.20%". A "|" in a sender's host name
// would start the performance data for the monitoring server: it reads "_".
std::string Trouble(const THostStatus& host) {
  std::string text = host.Host;
  std::replace(text.begin(), text.end(), '|', '_');
  text += " " + std::string(StateName(host.State));
  if (host.State == THostState::Silent) {
    text += host.HasReport ? " " + FormatAge(host.AgeMs) : " (no report)";
  } else if (host.State == THostState::CpuHigh) {
    text += " " + CpuText(host.Latest.CpuLoad);
  }
  return text;
}

// Performance data (plugin guidelines: 'label'=value;warn;crit;min;max).
std::string PerformanceData(const TFleet& fleet, const TStateCounts& counts) {
  const auto item = [](std::string_view label, int64_t value) {
    return std::string(label) + "=" + std::to_string(value) + ";;;0";
  };
  return item("hosts", static_cast<int64_t>(fleet.Hosts.size())) + " " +
         item("silent", counts[THostState::Silent]) + " " +
         item("low_disk", counts[THostState::LowDisk]) + " " +
         item("cpu_high", counts[THostState::CpuHigh]) + " " + item("ok", counts[THostState::Ok]) +
         " " + item("skipped_lines", fleet.Skipped.SkippedLines());
}

}  // namespace

TCheckResult EvaluateCheck(const TFleet& fleet, const TCheckRules& rules) {
  if (fleet.Hosts.empty()) return UnknownCheck("no host files in " + fleet.Dir);
  TCheckResult result;
  result.ExitCode = kPluginOk;
  std::vector<std::string> troubles;
  std::string details;
  for (const THostStatus& host : fleet.Hosts) {
    const int code = HostCode(host, rules);
    if (code == kPluginOk) continue;
    result.ExitCode = std::max(result.ExitCode, code);
    troubles.push_back(Trouble(host));
    details += std::string(CodeName(code)) + ": " + troubles.back() + "\n";
  }
  const TStateCounts counts = CountStates(fleet);
  std::string summary;
  if (troubles.empty()) {
    summary = "all " + std::to_string(fleet.Hosts.size()) + " hosts OK";
  } else {
    summary = std::to_string(troubles.size()) + " of " + std::to_string(fleet.Hosts.size()) +
              " hosts need attention: ";
    for (size_t i = 0; i < std::min(troubles.size(), kNamedInSummary); ++i) {
      summary += (i > 0 ? ", " : "") + troubles[i];
    }
    if (troubles.size() > kNamedInSummary) {
      summary += " and " + std::to_string(troubles.size() - kNamedInSummary) + " more";
    }
  }
  result.Output = "VITALCASTER " + std::string(CodeName(result.ExitCode)) + " - " + summary +
                  " | " + PerformanceData(fleet, counts) + "\n" + details;
  return result;
}

TCheckResult UnknownCheck(const std::string& reason) {
  return {kPluginUnknown, "VITALCASTER UNKNOWN - " + reason + "\n"};
}
