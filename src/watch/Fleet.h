#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "watch/FleetReader.h"
#include "watch/ReportLine.h"

// The fleet as the commands see it: one state per host, from its newest report.

// In the order of attention: a host that went quiet first (nothing is known of it), then one
// that reported low disk space, then a busy one.
enum class THostState { Silent, LowDisk, CpuHigh, Ok };

std::string_view StateName(THostState state);  // "SILENT", "LOW DISK", "CPU HIGH", "OK"

struct TStateRules {
  int64_t SilentAfterMs = 180'000;  // no report for this long: SILENT
  double CpuHighPercent = 90;       // the newest report's load at or above: CPU HIGH
};

struct THostStatus {
  std::string Host;
  THostState State = THostState::Silent;
  bool HasReport = false;  // false: files but no report in them
  TReport Latest;
  int64_t ReceivedMs = 0;  // when the newest report arrived
  int64_t AgeMs = 0;       // now minus ReceivedMs
};

// A host's state: SILENT when its newest report is older than the rules allow (or there is
// none), else LOW DISK when that report carries the agent's alert, else CPU HIGH, else OK.
THostState Classify(const THostStatus& host, const TStateRules& rules);

THostStatus MakeHostStatus(const std::string& host, const THostScan& scan, int64_t now_ms,
                           const TStateRules& rules);

// Hosts in the order of attention (THostState), by name within a state.
void OrderForAttention(std::vector<THostStatus>& hosts);

struct TFleet {
  std::string Dir;
  int64_t NowMs = 0;
  std::vector<THostStatus> Hosts;  // in the order of attention
  TSkipCounts Skipped;
};

// Counts of hosts per state, indexed by THostState.
struct TStateCounts {
  int64_t Of[4] = {0, 0, 0, 0};
  int64_t operator[](THostState state) const { return Of[static_cast<int>(state)]; }
};
TStateCounts CountStates(const TFleet& fleet);

// "1 silent, 2 low disk, 0 cpu high, 12 ok"
std::string StateSummary(const TStateCounts& counts);

// "no lines skipped", or "skipped 3 lines (2 not JSON, 1 not a report); 1 value unreadable"
std::string SkipSummary(const TSkipCounts& skipped);

// Reads one host the way a command needs (ScanHost with that command's visitor).
using THostReader = std::function<THostScan(const std::string& dir, const std::string& host,
                                            TReportParser& parser, TSkipCounts& skipped)>;

// Reads every host in `dir` with `read_host` into `fleet`, in the order of attention. False
// with `error` when `dir` cannot be read.
bool ReadFleetWith(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                   const THostReader& read_host, TFleet& fleet, std::string& error);

// Reads the newest report of every host in `dir`.
bool ReadFleet(const std::string& dir, int64_t now_ms, const TStateRules& rules, TFleet& fleet,
               std::string& error);
