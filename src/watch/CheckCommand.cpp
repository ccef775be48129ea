#include "watch/CheckCommand.h"

#include <algorithm>

#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/SafeText.h"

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

// How bad a code is: OK, UNKNOWN, WARNING, CRITICAL.
int Severity(int code) {
  switch (code) {
    case kPluginOk:
      return 0;
    case kPluginUnknown:
      return 1;
    case kPluginWarning:
      return 2;
    default:
      break;
  }
  return 3;
}

int HostCode(const THostStatus& host, const TCheckRules& rules) {
  switch (host.State) {
    case THostState::Unverified:
    case THostState::ServiceDown:
      return kPluginCritical;
    case THostState::LowDisk: {
      // The agent's alert is CRITICAL; the watch's own threshold, WARNING until --free-critical.
      const TVolumeReading* lowest = LowestVolume(host.Latest);
      const bool above_critical =
          lowest != nullptr && lowest->FreePercent >= rules.FreeCriticalPercent;
      return !host.Latest.Alert && above_critical ? kPluginWarning : kPluginCritical;
    }
    case THostState::Silent:
      return !host.HasReport || host.AgeMs >= rules.SilentCriticalMs ? kPluginCritical
                                                                     : kPluginWarning;
    case THostState::Unreadable:
      return kPluginUnknown;
    case THostState::ClockSkew:
      return kPluginWarning;
    case THostState::CpuHigh:
      return *host.Latest.CpuLoad >= rules.CpuCriticalPercent ? kPluginCritical : kPluginWarning;
    case THostState::MemHigh:
      return *host.Latest.MemUsed >= rules.MemCriticalPercent ? kPluginCritical : kPluginWarning;
    case THostState::Maintenance:
    case THostState::Ok:
      break;
  }
  return kPluginOk;
}

// "pc42 SILENT 12m05s", "pc07 LOW DISK" (the agent's alert), "pc08 LOW DISK C 4.00%", "pc03 CPU
// HIGH 97.20%", "pc09 CLOCK SKEW -2h00m".
std::string Trouble(const THostStatus& host) {
  std::string text = PluginText(host.FileHost) + " " + std::string(StateName(host.State));
  switch (host.State) {
    case THostState::Silent:
      return text + (host.HasReport ? " " + FormatAge(host.AgeMs) : " (no report)");
    case THostState::Unreadable:
      return text + " (a report file of the host cannot be read)";
    case THostState::ClockSkew:
      return text + " " + ClockOffsetText(ClockOffsetMs(host).value_or(0));
    case THostState::CpuHigh:
      return text + " " + CpuText(host.Latest.CpuLoad);
    case THostState::ServiceDown:
      return text + " " + PluginText(ServicesDownText(host.Latest));
    case THostState::MemHigh:
      return text + " " + MemoryText(host.Latest);
    case THostState::Unverified:
    case THostState::Maintenance:
      return text + " (" + PluginText(HostNote(host)) + ")";
    case THostState::LowDisk:
      if (host.Latest.Alert || LowestVolume(host.Latest) == nullptr) break;
      return text + " " + VolumeText(*LowestVolume(host.Latest));
    default:
      break;
  }
  return text;
}

// Performance data (plugin guidelines: 'label'=value;warn;crit;min;max).
std::string PerformanceData(const TFleet& fleet, const TStateCounts& counts) {
  const auto item = [](std::string_view label, int64_t value) {
    return std::string(label) + "=" + std::to_string(value) + ";;;0";
  };
  return item("hosts", counts.Total()) + " " + item("silent", counts[THostState::Silent]) + " " +
         item("low_disk", counts[THostState::LowDisk]) + " " +
         item("cpu_high", counts[THostState::CpuHigh]) + " " + item("ok", counts[THostState::Ok]) +
         " " + item("unverified", counts[THostState::Unverified]) + " " +
         item("unreadable", counts[THostState::Unreadable]) + " " +
         item("clock_skew", counts[THostState::ClockSkew]) + " " +
         (AnyWatchedServices(fleet) ? item("service_down", counts[THostState::ServiceDown]) + " "
                                    : "") +
         (AnyMemoryFigures(fleet) ? item("mem_high", counts[THostState::MemHigh]) + " " : "") +
         item("skipped_lines", fleet.Skipped.SkippedLines()) + " " +
         item("maintenance", counts[THostState::Maintenance]) + " " +
         item("retired", fleet.Retired);
}

}  // namespace

TCheckResult EvaluateCheck(const TFleet& fleet, const TCheckRules& rules) {
  const TStateCounts counts = CountStates(fleet);
  if (counts.Total() == 0) {
    return UnknownCheck(
        "no host files in " + fleet.Dir +
        (fleet.Retired > 0 ? " but " + std::to_string(fleet.Retired) + " retired" : ""));
  }
  TCheckResult result;
  result.ExitCode = kPluginOk;
  std::string summary, details;
  size_t troubles = 0;
  std::string planned;  // hosts in maintenance: OK, and said below the troubles
  for (const THostStatus& host : fleet.Hosts) {
    const int code = HostCode(host, rules);
    if (host.State == THostState::Maintenance) planned += "OK: " + Trouble(host) + "\n";
    if (code == kPluginOk) continue;
    if (Severity(code) > Severity(result.ExitCode)) result.ExitCode = code;
    const std::string trouble = Trouble(host);
    if (troubles < kNamedInSummary) summary += (troubles > 0 ? ", " : "") + trouble;
    ++troubles;
    details.append(CodeName(code)).append(": ").append(trouble).append("\n");
  }
  const std::string hosts = std::to_string(counts.Total());
  const int64_t in_maintenance = counts[THostState::Maintenance];
  if (troubles == 0 && in_maintenance == 0) {
    summary = "all " + hosts + " hosts OK";
  } else if (troubles == 0) {
    summary = "no host of " + hosts + " needs attention (" + std::to_string(in_maintenance) +
              " in maintenance)";
  } else {
    summary = std::to_string(troubles) + " of " + hosts + " hosts need attention: " + summary;
    if (troubles > kNamedInSummary) {
      summary += " and " + std::to_string(troubles - kNamedInSummary) + " more";
    }
  }
  result.Output = "VITALCASTER " + std::string(CodeName(result.ExitCode)) + " - " + summary +
                  " | " + PerformanceData(fleet, counts) + "\n" + details + planned;
  return result;
}

TCheckResult UnknownCheck(const std::string& reason) {
  // The reason is the program's own text around the user's values: one line, no "|".
  return {kPluginUnknown, "VITALCASTER UNKNOWN - " + VisibleText(reason, "|") + "\n"};
}

int RunCheckWith(const TWatchOptions& options, TRunContext& context, TFleetRead read) {
  if (context.Limit != nullptr) {
    context.Limit->Start(
        options.TimeoutMs,
        UnknownCheck("no answer within the timeout of " + DurationText(options.TimeoutMs) +
                     " (reading " + FolderNames(options.Dirs) + ")")
            .Output,
        kPluginUnknown);
  }
  TFleet fleet;
  std::string error;
  const TCheckResult result = read(options.Dirs, context.NowMs, options.Rules.States, fleet, error)
                                  ? EvaluateCheck(fleet, options.Rules)
                                  : UnknownCheck(error);
  context.Out.Write(result.Output);
  return result.ExitCode;
}

int RunCheck(const TWatchOptions& options, TRunContext& context) {
  // Only the hosts it names are kept: the OK ones are counted.
  return RunCheckWith(options, context, ReadHostsNotOk);
}

int CheckUsageError(const std::string& reason, TRunContext& context) {
  const TCheckResult result = UnknownCheck(reason);
  context.Out.Write(result.Output);
  return result.ExitCode;
}
