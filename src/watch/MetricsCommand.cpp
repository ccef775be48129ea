#include "watch/MetricsCommand.h"

#include <algorithm>

#include "watch/CommandOutput.h"
#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/SafeText.h"

namespace {

using TValue = std::optional<std::string>;

constexpr int64_t kBytesPerGigabyte = int64_t{1} << 30;  // the agent's GB are GiB

// Milliseconds as seconds with three decimals, exactly: "1797233326.123", "-1.500".
std::string SecondsText(int64_t ms) {
  if (ms < 0) return "-" + SecondsText(-ms);
  return std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
}

struct THostMetric {
  const char* Name;
  const char* Help;
  TValue (*Value)(const THostStatus& host);
  bool Memory = false;  // written only for a fleet whose reports carry memory figures
};

struct TVolumeMetric {
  const char* Name;
  const char* Help;
  TValue (*Value)(const TVolumeReading& volume);
};

const THostMetric kHostMetrics[] = {
    {"vitalcaster_cpu_load_percent", "CPU load in the newest report, percent.",
     [](const THostStatus& h) -> TValue {
       if (!h.Latest.CpuLoad) return std::nullopt;
       return FormatFixed(*h.Latest.CpuLoad, 2);
     }},
    {"vitalcaster_memory_used_percent", "Physical memory in use in the newest report, percent.",
     [](const THostStatus& h) -> TValue {
       if (!h.Latest.MemUsed) return std::nullopt;
       return FormatFixed(*h.Latest.MemUsed, 2);
     },
     true},
    {"vitalcaster_swap_used_percent",
     "Swap in use (Windows: commit charge of the commit limit) in the newest report, percent.",
     [](const THostStatus& h) -> TValue {
       if (!h.Latest.SwapUsed) return std::nullopt;
       return FormatFixed(*h.Latest.SwapUsed, 2);
     },
     true},
    {"vitalcaster_low_disk_alert", "1 when the newest report carried the low disk alert.",
     [](const THostStatus& h) -> TValue {
       if (!h.HasReport) return std::nullopt;
       return h.Latest.Alert ? "1" : "0";
     }},
    {"vitalcaster_last_report_timestamp_seconds",
     "When the newest report arrived by the receiver's clock, Unix time.",
     [](const THostStatus& h) -> TValue {
       if (!h.HasReport) return std::nullopt;
       return SecondsText(h.ReceivedMs);
     }},
    {"vitalcaster_clock_offset_seconds",
     "The sender's clock minus the receiver's for the newest report (RFC 5424 form).",
     [](const THostStatus& h) -> TValue {
       const std::optional<int64_t> offset = ClockOffsetMs(h);
       if (!offset) return std::nullopt;
       return SecondsText(*offset);
     }},
    {"vitalcaster_host_silent", "1 when no report came for longer than --silent-after.",
     [](const THostStatus& h) -> TValue { return h.State == THostState::Silent ? "1" : "0"; }},
    {"vitalcaster_maintenance_end_timestamp_seconds",
     "When the maintenance entry of a host in MAINTENANCE ends, Unix time.",
     [](const THostStatus& h) -> TValue {
       if (h.Maintenance == nullptr) return std::nullopt;
       return SecondsText(h.Maintenance->UntilMs);
     }},
    {"vitalcaster_host_unverified",
     "1 when the newest report came with a client certificate that names another host.",
     [](const THostStatus& h) -> TValue { return h.State == THostState::Unverified ? "1" : "0"; }},
};

const TVolumeMetric kVolumeMetrics[] = {
    {"vitalcaster_volume_free_percent", "Free share of a volume in the newest report, percent.",
     [](const TVolumeReading& v) -> TValue {
       if (!v.HasFreePercent()) return std::nullopt;
       return FormatFixed(v.FreePercent, 2);
     }},
    {"vitalcaster_volume_free_bytes",
     "Free space of a volume as whole GiB reported (reports in GB form), bytes.",
     [](const TVolumeReading& v) -> TValue {
       if (!v.InGigabytes) return std::nullopt;
       return std::to_string(v.FreeGB * kBytesPerGigabyte);
     }},
    {"vitalcaster_volume_size_bytes",
     "Size of a volume as whole GiB reported (reports in GB form), bytes.",
     [](const TVolumeReading& v) -> TValue {
       if (!v.InGigabytes) return std::nullopt;
       return std::to_string(v.TotalGB * kBytesPerGigabyte);
     }},
};

void Heading(TTextOut& out, std::string_view name, std::string_view help) {
  out.Write("# HELP " + std::string(name) + " " + std::string(help) + "\n# TYPE " +
            std::string(name) + " gauge\n");
}

// "snake_case" of a state name: "clock_skew".
std::string StateLabel(THostState state) {
  std::string label(StateName(state));
  for (char& c : label) c = c == ' ' ? '_' : static_cast<char>(c - 'A' + 'a');
  return label;
}

// A service's state in the StateSet shape: one series per state the agent names, 1 for the
// one the newest report gave, 0 for the others; a state word of the manager's own is "other".
void WriteServiceStates(const TFleet& fleet, const std::vector<std::string>& labels,
                        TTextOut& out) {
  if (!AnyWatchedServices(fleet)) return;
  static constexpr std::string_view kServiceStates[] = {"running", "stopped", "missing", "unknown",
                                                        "other"};
  Heading(out, "vitalcaster_service_state",
          "1 for a watched service's state in the newest report, 0 for the other states.");
  for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
    for (const TServiceReading& service : fleet.Hosts[i].Latest.Services) {
      const auto named =
          std::find(std::begin(kServiceStates), std::end(kServiceStates) - 1, service.State);
      const std::string series =
          "vitalcaster_service_state{" + labels[i] + ",service=\"" + LabelValue(service.Name);
      for (const std::string_view state : kServiceStates) {
        const bool current =
            named != std::end(kServiceStates) - 1 ? state == *named : state == "other";
        out.Write(series + "\",state=\"" + std::string(state) + "\"} " + (current ? "1" : "0") +
                  "\n");
      }
    }
  }
}

void WriteHostMetrics(const TFleet& fleet, TTextOut& out) {
  std::vector<std::string> labels;  // each host's label, escaped once
  labels.reserve(fleet.Hosts.size());
  for (const THostStatus& host : fleet.Hosts)
    labels.push_back("host=\"" + LabelValue(host.FileHost) + "\"");
  const bool memory = AnyMemoryFigures(fleet);
  std::string line;  // one buffer for every line
  for (const THostMetric& metric : kHostMetrics) {
    if (metric.Memory && !memory) continue;
    Heading(out, metric.Name, metric.Help);
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      const TValue value = metric.Value(fleet.Hosts[i]);
      if (!value) continue;
      line.assign(metric.Name).append("{").append(labels[i]).append("} ").append(*value);
      out.Write(line.append("\n"));
    }
  }
  // Every state for every host (a state set): a change of state changes values, not series,
  // so alert rules' `for:` and changes() see one series per host and state.
  Heading(out, "vitalcaster_host_state", "1 for the state the host is in, 0 for the others.");
  std::vector<std::string> states;
  for (const THostState state : kStates) states.push_back(",state=\"" + StateLabel(state) + "\"} ");
  for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
    for (size_t s = 0; s < states.size(); ++s) {
      const bool current = fleet.Hosts[i].State == kStates[s];
      line.assign("vitalcaster_host_state{").append(labels[i]).append(states[s]);
      out.Write(line.append(current ? "1\n" : "0\n"));
    }
  }
  WriteServiceStates(fleet, labels, out);
  for (const TVolumeMetric& metric : kVolumeMetrics) {
    Heading(out, metric.Name, metric.Help);
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      for (const TVolumeReading& volume : fleet.Hosts[i].Latest.Volumes) {
        const TValue value = metric.Value(volume);
        if (!value) continue;
        line.assign(metric.Name).append("{").append(labels[i]).append(",volume=\"");
        line.append(1, volume.Letter).append("\"} ").append(*value);
        out.Write(line.append("\n"));
      }
    }
  }
}

}  // namespace

void WriteMetrics(const TFleet& fleet, TTextOut& out) {
  WriteHostMetrics(fleet, out);
  Heading(out, "vitalcaster_watch_hosts", "Hosts with a file in the receiver folder.");
  out.Write("vitalcaster_watch_hosts " + std::to_string(CountStates(fleet).Total()) + "\n");
  Heading(out, "vitalcaster_watch_retired_hosts",
          "Hosts silent past --retire-after: counted here, in no other metric.");
  out.Write("vitalcaster_watch_retired_hosts " + std::to_string(fleet.Retired) + "\n");
  Heading(out, "vitalcaster_watch_skipped_lines", "Lines passed over while reading, by reason.");
  const TSkipCounts& s = fleet.Skipped;
  const std::pair<const char*, int64_t> lines[] = {{"not_json", s.NotJson},
                                                   {"not_a_report", s.NotOurs},
                                                   {"bad_time", s.BadTime},
                                                   {"too_long", s.TooLong}};
  for (const auto& [reason, count] : lines) {
    out.Write("vitalcaster_watch_skipped_lines{reason=\"" + std::string(reason) + "\"} " +
              std::to_string(count) + "\n");
  }
  Heading(out, "vitalcaster_watch_skipped_files",
          "Folder entries passed over: unreadable host files, FIFOs, devices and sockets.");
  out.Write("vitalcaster_watch_skipped_files{reason=\"unreadable\"} " +
            std::to_string(s.Unreadable) + "\n");
  out.Write("vitalcaster_watch_skipped_files{reason=\"not_a_file\"} " + std::to_string(s.NotFiles) +
            "\n");
}

std::string FormatMetrics(const TFleet& fleet) {
  TStringOut out;
  WriteMetrics(fleet, out);
  return out.Text;
}

int RunMetrics(const TWatchOptions& options, TRunContext& context) {
  TFleet fleet;
  std::string error;
  if (!ReadFleet(options.Dirs, context.NowMs, options.Rules.States, fleet, error)) {
    return Failure(context, error);
  }
  return WriteOutput(options, context, [&fleet](TTextOut& out) { WriteMetrics(fleet, out); });
}
