#include "watch/Fleet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>

std::string_view StateName(THostState state) {
  switch (state) {
    case THostState::Unverified:
      return "UNVERIFIED";
    case THostState::Silent:
      return "SILENT";
    case THostState::Unreadable:
      return "UNREADABLE";
    case THostState::LowDisk:
      return "LOW DISK";
    case THostState::ServiceDown:
      return "SERVICE DOWN";
    case THostState::MemHigh:
      return "MEM HIGH";
    case THostState::ClockSkew:
      return "CLOCK SKEW";
    case THostState::CpuHigh:
      return "CPU HIGH";
    case THostState::Maintenance:
      return "MAINTENANCE";
    case THostState::Ok:
      break;
  }
  return "OK";
}

std::optional<int64_t> ClockOffsetMs(const THostStatus& host) {
  if (!host.HasReport || !host.Latest.Rfc5424 || !host.Latest.ReceivedMs) return std::nullopt;
  return host.Latest.TimeMs - *host.Latest.ReceivedMs;
}

const TVolumeReading* LowestVolume(const TReport& report) {
  const TVolumeReading* lowest = nullptr;
  for (const TVolumeReading& volume : report.Volumes) {
    if (volume.HasFreePercent() &&
        (lowest == nullptr || volume.FreePercent < lowest->FreePercent)) {
      lowest = &volume;
    }
  }
  return lowest;
}

THostState Classify(const THostStatus& host, const TStateRules& rules) {
  if (host.HasReport && host.Latest.TlsName && !host.Latest.TlsNamesHost) {
    return THostState::Unverified;
  }
  if (MaintenanceFor(rules.Maintenance, host.FileHost) != nullptr) return THostState::Maintenance;
  if (!host.Unreadable && (!host.HasReport || host.AgeMs >= rules.SilentAfterMs)) {
    return THostState::Silent;
  }
  if (host.Unreadable) return THostState::Unreadable;
  if (host.Latest.Alert) return THostState::LowDisk;
  const TVolumeReading* lowest = LowestVolume(host.Latest);
  if (lowest != nullptr && lowest->FreePercent < rules.FreeLowPercent) return THostState::LowDisk;
  const auto& services = host.Latest.Services;
  if (std::any_of(services.begin(), services.end(),
                  [](const TServiceReading& service) { return !service.Running(); })) {
    return THostState::ServiceDown;
  }
  const std::optional<int64_t> offset = ClockOffsetMs(host);
  if (offset && std::llabs(*offset) > rules.MaxSkewMs) return THostState::ClockSkew;
  if (host.Latest.CpuLoad && *host.Latest.CpuLoad >= rules.CpuHighPercent) {
    return THostState::CpuHigh;
  }
  if (host.Latest.MemUsed && *host.Latest.MemUsed >= rules.MemHighPercent) {
    return THostState::MemHigh;
  }
  return THostState::Ok;
}

bool AnyMemoryFigures(const TFleet& fleet) {
  return fleet.UnlistedMemoryFigures ||
         std::any_of(fleet.Hosts.begin(), fleet.Hosts.end(),
                     [](const THostStatus& host) { return host.Latest.MemUsed.has_value(); });
}

bool AnyWatchedServices(const TFleet& fleet) {
  return fleet.UnlistedServices ||
         std::any_of(fleet.Hosts.begin(), fleet.Hosts.end(),
                     [](const THostStatus& host) { return !host.Latest.Services.empty(); });
}

std::vector<TServiceReading> ServicesDown(const TReport& report) {
  std::vector<TServiceReading> down;
  for (const TServiceReading& service : report.Services) {
    if (!service.Running()) down.push_back(service);
  }
  return down;
}

THostStatus MakeHostStatus(std::string host, THostScan&& scan, int64_t now_ms,
                           const TStateRules& rules) {
  THostStatus status;
  status.FileHost = std::move(host);
  status.HasReport = scan.HasReport;
  status.Unreadable = scan.Unreadable;
  if (scan.HasReport) {
    status.Latest = std::move(scan.Latest);
    status.ReceivedMs = scan.ReceivedMs;
    status.AgeMs = std::max<int64_t>(0, now_ms - scan.ReceivedMs);
  }
  status.State = Classify(status, rules);
  if (status.State == THostState::Maintenance) {
    status.Maintenance = MaintenanceFor(rules.Maintenance, status.FileHost);
  }
  status.Retired =
      rules.RetireAfterMs > 0 && status.HasReport && status.AgeMs >= rules.RetireAfterMs;
  return status;
}

bool InOrderOfAttention(const THostStatus& a, const THostStatus& b) {
  if (a.State != b.State) return a.State < b.State;
  return a.FileHost < b.FileHost;
}

namespace {

// Hosts in name order of which only a few are not OK (a fleet on a good day): those few are set
// aside, the OK ones move to the end in one backward sweep (memory read in order, where the
// permutation's cycles would stride through all of it), and the few come back in front,
// stable by state. False, with nothing moved, when more than a sixteenth are not OK: the room
// set aside stays below what the folder's listing held.
bool OrderFewAhead(std::vector<THostStatus>& hosts) {
  const auto ok = [](const THostStatus& host) { return host.State == THostState::Ok; };
  const size_t ahead_count = hosts.size() - std::count_if(hosts.begin(), hosts.end(), ok);
  if (ahead_count > hosts.size() / 16) return false;
  std::vector<THostStatus> ahead;
  ahead.reserve(ahead_count);
  for (THostStatus& host : hosts) {
    if (!ok(host)) ahead.push_back(std::move(host));
  }
  size_t place = hosts.size();  // the OK host found last goes just before it
  for (size_t i = hosts.size(); i-- > 0;) {
    if (!ok(hosts[i])) continue;  // set aside (its state stays readable)
    if (--place != i) hosts[place] = std::move(hosts[i]);
  }
  std::stable_sort(ahead.begin(), ahead.end(),
                   [](const THostStatus& a, const THostStatus& b) { return a.State < b.State; });
  std::move(ahead.begin(), ahead.end(), hosts.begin());
  return true;
}

}  // namespace

void OrderForAttention(std::vector<THostStatus>& hosts) {
  const auto by_name = [](const THostStatus& a, const THostStatus& b) {
    return a.FileHost < b.FileHost;
  };
  const bool in_name_order = std::is_sorted(hosts.begin(), hosts.end(), by_name);
  if (in_name_order && OrderFewAhead(hosts)) return;
  // A host is a few hundred bytes: the order is found on indices, and then each host is moved
  // once. Hosts read from a folder come in name order already; then the state alone decides,
  // and each host's place follows from the count of hosts in the states before its own.
  std::vector<uint32_t> order(hosts.size());
  if (in_name_order) {
    uint32_t next[kStateCount] = {};  // the next place for a host in each state
    for (const THostStatus& host : hosts) ++next[static_cast<int>(host.State)];
    uint32_t place = 0;
    for (uint32_t& state_next : next) place += std::exchange(state_next, place);
    for (uint32_t i = 0; i < hosts.size(); ++i) order[next[static_cast<int>(hosts[i].State)]++] = i;
  } else {
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&hosts](uint32_t a, uint32_t b) { return InOrderOfAttention(hosts[a], hosts[b]); });
  }
  // Position i takes hosts[order[i]]: each cycle of the permutation is walked once.
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    THostStatus held = std::move(hosts[start]);
    uint32_t at = start;
    while (order[at] != start) {
      const uint32_t from = order[at];
      hosts[at] = std::move(hosts[from]);
      order[at] = at;
      at = from;
    }
    hosts[at] = std::move(held);
    order[at] = at;
  }
}

int64_t TStateCounts::Total() const {
  int64_t total = 0;
  for (const int64_t n : Of) total += n;
  return total;
}

TStateCounts CountStates(const TFleet& fleet) {
  TStateCounts counts = fleet.Unlisted;
  for (const THostStatus& host : fleet.Hosts) counts.Add(host.State);
  return counts;
}

std::string StateSummary(const TStateCounts& counts) {
  std::string text;
  for (const THostState state : kStates) {
    const bool always = state == THostState::Silent || state == THostState::LowDisk ||
                        state == THostState::CpuHigh || state == THostState::Ok;
    if (!always && counts[state] == 0) continue;
    std::string name(StateName(state));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    text += (text.empty() ? "" : ", ") + std::to_string(counts[state]) + " " + name;
  }
  return text;
}
