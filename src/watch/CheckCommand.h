#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "watch/Fleet.h"
#include "watch/WatchOptions.h"

// `check`: the monitoring-plugin contract (Nagios plugin guidelines, also run by Icinga, Zabbix
// external checks and Sensu): exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN; a first line
// "VITALCASTER STATE - summary | performance data", then one line per host in trouble. Host
// names and other outside text show as PluginText: never a "|", "=", "'" or line break.
enum TPluginCode { kPluginOk = 0, kPluginWarning = 1, kPluginCritical = 2, kPluginUnknown = 3 };

struct TCheckResult {
  int ExitCode = kPluginUnknown;
  std::string Output;
};

// The plugin's verdict on the fleet: the worst host decides, CRITICAL before WARNING before
// UNKNOWN before OK (as the monitoring plugins' max_state_alt orders them: one host that cannot
// be read does not hide another that is down). UNKNOWN when there is no host at all.
TCheckResult EvaluateCheck(const TFleet& fleet, const TCheckRules& rules);

// The UNKNOWN answer for an error that stopped the check (bad option, unreadable folder).
TCheckResult UnknownCheck(const std::string& reason);

// How check reads the fleet (ReadFleet; a test gives one that blocks).
using TFleetRead = bool (*)(const std::vector<std::string>& dirs, int64_t now_ms,
                            const TStateRules& rules, TFleet& fleet, std::string& error);

// Within --timeout, or UNKNOWN at it (through context.Limit).
int RunCheckWith(const TWatchOptions& options, TRunContext& context, TFleetRead read);
int RunCheck(const TWatchOptions& options, TRunContext& context);
int CheckUsageError(const std::string& reason, TRunContext& context);
