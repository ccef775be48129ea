#pragma once

#include <cstdint>
#include <string>

#include "watch/Fleet.h"

// `check`: the monitoring-plugin contract (Nagios plugin guidelines, also run by Icinga, Zabbix
// external checks and Sensu): exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN; a first line
// "VITALCASTER STATE - summary | performance data", then one line per host in trouble.
enum TPluginCode { kPluginOk = 0, kPluginWarning = 1, kPluginCritical = 2, kPluginUnknown = 3 };

struct TCheckRules {
  TStateRules States;                  // SILENT and CPU HIGH start at WARNING
  int64_t SilentCriticalMs = 600'000;  // silent this long (or never reported): CRITICAL
  double CpuCriticalPercent = 98;      // a load at or above: CRITICAL
  // LOW DISK, the agent's own alert, is always CRITICAL.
};

struct TCheckResult {
  int ExitCode = kPluginUnknown;
  std::string Output;
};

// The plugin's verdict on the fleet; UNKNOWN when there is no host at all.
TCheckResult EvaluateCheck(const TFleet& fleet, const TCheckRules& rules);

// The UNKNOWN answer for an error that stopped the check (bad option, unreadable folder).
TCheckResult UnknownCheck(const std::string& reason);
