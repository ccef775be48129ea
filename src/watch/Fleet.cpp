#include "watch/Fleet.h"

#include <algorithm>
#include <cstdlib>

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
    case THostState::ClockSkew:
      return "CLOCK SKEW";
    case THostState::CpuHigh:
      return "CPU HIGH";
    case THostState::Ok:
      break;
  }
  return "OK";
}

namespace {

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool CertificateNamesHost(std::string_view common_name, std::string_view host) {
  if (EqualIgnoringAsciiCase(common_name, host)) return true;
  const size_t dot = common_name.find('.');
  return dot != std::string_view::npos && EqualIgnoringAsciiCase(common_name.substr(0, dot), host);
}

std::optional<int64_t> ClockOffsetMs(const THostStatus& host) {
  if (!host.HasReport || !host.Latest.Rfc5424 || !host.Latest.ReceivedMs) return std::nullopt;
  return host.Latest.TimeMs - *host.Latest.ReceivedMs;
}

THostState Classify(const THostStatus& host, const TStateRules& rules) {
  if (host.HasReport && host.Latest.TlsName &&
      !CertificateNamesHost(*host.Latest.TlsName, host.Latest.SenderHost)) {
    return THostState::Unverified;
  }
  if (!host.Unreadable && (!host.HasReport || host.AgeMs >= rules.SilentAfterMs)) {
    return THostState::Silent;
  }
  if (host.Unreadable) return THostState::Unreadable;
  if (host.Latest.Alert) return THostState::LowDisk;
  const std::optional<int64_t> offset = ClockOffsetMs(host);
  if (offset && std::llabs(*offset) > rules.MaxSkewMs) return THostState::ClockSkew;
  if (host.Latest.CpuLoad && *host.Latest.CpuLoad >= rules.CpuHighPercent) {
    return THostState::CpuHigh;
  }
  return THostState::Ok;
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
  return status;
}

bool InOrderOfAttention(const THostStatus& a, const THostStatus& b) {
  if (a.State != b.State) return a.State < b.State;
  return a.FileHost < b.FileHost;
}

void OrderForAttention(std::vector<THostStatus>& hosts) {
  std::sort(hosts.begin(), hosts.end(), InOrderOfAttention);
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
