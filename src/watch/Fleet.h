#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "watch/Maintenance.h"
#include "watch/ReportLine.h"
#include "watch/SkipCounts.h"

// The fleet as the commands see it: one state per host, from its newest report. Nothing here
// touches a file (FleetReader reads the folder).

// In the order of attention: a host whose newest report was sent by someone else (its client
// certificate names another host), one that went quiet (nothing is known of it), one whose file
// cannot be read, one that reported low disk space, one with a watched service not running, one
// whose clock is wrong, a busy one, one short of memory; then those that need none: one in
// planned maintenance, one that is well.
enum class THostState {
  Unverified,
  Silent,
  Unreadable,
  LowDisk,
  ServiceDown,
  ClockSkew,
  CpuHigh,
  MemHigh,
  Maintenance,
  Ok
};
constexpr int kStateCount = 10;

// Whether a host in `state` needs attention: all but MAINTENANCE and OK.
constexpr bool NeedsAttention(THostState state) {
  return state != THostState::Maintenance && state != THostState::Ok;
}

// "UNVERIFIED", "SILENT", "UNREADABLE", "LOW DISK", "SERVICE DOWN", "CLOCK SKEW", "CPU HIGH",
// "MEM HIGH", "MAINTENANCE", "OK"
std::string_view StateName(THostState state);

struct TStateRules {
  int64_t SilentAfterMs = 180'000;  // no report for this long: SILENT
  double CpuHighPercent = 90;       // the newest report's load at or above: CPU HIGH
  int64_t MaxSkewMs = 300'000;      // an RFC 5424 clock further off than this: CLOCK SKEW
  double MemHighPercent = 90;       // the newest report's memory in use at or above: MEM HIGH
  double FreeLowPercent = 10;       // a volume with a smaller free share: LOW DISK (0: never)
  std::vector<TMaintenanceEntry> Maintenance;  // the entries still running: MAINTENANCE
  int64_t RetireAfterMs = 0;  // silent this long: retired, counted but not listed (0: never)
};

// What a host's files gave: its newest report and when that arrived (receiver's clock).
struct THostScan {
  bool HasReport = false;
  TReport Latest;           // the newest report
  int64_t ReceivedMs = 0;   // when it arrived
  bool Unreadable = false;  // a file of the host could not be read: the newest may be missing
};

// A fleet keeps one for every host: the members are ordered so that no padding lies between.
struct THostStatus {
  std::string FileHost;  // the host as the receiver filed it: its files' name
  THostState State = THostState::Silent;
  bool HasReport = false;  // false: files but no report in them
  bool Unreadable = false;
  bool Retired = false;  // silent longer than the rules' retention
  TReport Latest;
  int64_t ReceivedMs = 0;  // when the newest report arrived, by the receiver's clock
  int64_t AgeMs = 0;       // now minus ReceivedMs
  // MAINTENANCE: the rules' entry (its end and reason), valid as long as the rules are.
  const TMaintenanceEntry* Maintenance = nullptr;
};

// The sender's clock minus the receiver's for the newest report, when both are known: an RFC
// 5424 report (a BSD one carries local time without a zone) filed with its arrival time.
std::optional<int64_t> ClockOffsetMs(const THostStatus& host);

// The volume of `report` with the smallest free share (given, or computed from free and total
// GB), when any volume has one.
const TVolumeReading* LowestVolume(const TReport& report);

// A host's state: UNVERIFIED when its newest report came with a client certificate that names
// another host (a forged report is never planned); else MAINTENANCE when an entry of the rules'
// maintenance names it; else SILENT when that report is older than the rules allow (or there is
// none); else UNREADABLE when a file of the host could not be read; else LOW DISK when the report
// carries the agent's alert or a volume's free share is below the rules'; else SERVICE DOWN when
// a watched service is not running; else CLOCK SKEW when the sender's clock is off by more than
// the rules allow; else CPU HIGH; else MEM HIGH; else OK.
THostState Classify(const THostStatus& host, const TStateRules& rules);

THostStatus MakeHostStatus(std::string host, THostScan&& scan, int64_t now_ms,
                           const TStateRules& rules);

// Hosts in the order of attention (THostState), by name within a state.
bool InOrderOfAttention(const THostStatus& a, const THostStatus& b);
void OrderForAttention(std::vector<THostStatus>& hosts);

// Counts of hosts per state, indexed by THostState.
struct TStateCounts {
  int64_t Of[kStateCount] = {};
  int64_t operator[](THostState state) const { return Of[static_cast<int>(state)]; }
  void Add(THostState state) { ++Of[static_cast<int>(state)]; }
  int64_t Total() const;
};

struct TFleet {
  std::string Dir;
  int64_t NowMs = 0;
  std::vector<THostStatus> Hosts;      // in the order of attention; maybe not every host (Unlisted)
  TStateCounts Unlisted;               // hosts read but not kept in Hosts, by state
  bool UnlistedMemoryFigures = false;  // an unlisted host's report carried memory figures
  bool UnlistedServices = false;       // an unlisted host's report carried watched services
  int64_t Retired = 0;                 // hosts silent past the retention: counted, in no state
  TSkipCounts Skipped;
};

// Every host of the fleet by state: those listed and those only counted.
TStateCounts CountStates(const TFleet& fleet);

// "1 silent, 2 low disk, 0 cpu high, 12 ok": those four always, the other states when a host
// is in them ("1 unverified, 1 silent, 0 low disk, 1 clock skew, 0 cpu high, 3 ok").
std::string StateSummary(const TStateCounts& counts);

// Every state, in the order of attention.
constexpr THostState kStates[kStateCount] = {
    THostState::Unverified,  THostState::Silent,    THostState::Unreadable, THostState::LowDisk,
    THostState::ServiceDown, THostState::ClockSkew, THostState::CpuHigh,    THostState::MemHigh,
    THostState::Maintenance, THostState::Ok};

// Whether any host's newest report carries memory figures, or watched services: the commands
// show those columns and series only then, so a fleet without them reads as before.
bool AnyMemoryFigures(const TFleet& fleet);
bool AnyWatchedServices(const TFleet& fleet);

// The watched services of the newest report that are not running, in the report's order.
std::vector<TServiceReading> ServicesDown(const TReport& report);
