#include "watch/MetricsCommand.h"

#include <algorithm>

#include "watch/CommandOutput.h"
#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/SafeText.h"

namespace {

constexpr int64_t kBytesPerGigabyte = int64_t{1} << 30;  // the agent's GB are GiB

// Appends milliseconds as seconds with three decimals, exactly: "1797233326.123", "-1.500".
void AppendSeconds(std::string& out, int64_t ms) {
  if (ms < 0) out += '-';
  const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  out += std::to_string(magnitude / 1000);
  const auto millis = static_cast<int>(magnitude % 1000);
  const char fraction[] = {'.', static_cast<char>('0' + millis / 100),
                           static_cast<char>('0' + millis / 10 % 10),
                           static_cast<char>('0' + millis % 10)};
  out.append(fraction, sizeof fraction);
}

// A series' value appended to `out`; false when the host (or volume) has none.
using THostValue = bool (*)(std::string& out, const THostStatus& host);
using TVolumeValue = bool (*)(std::string& out, const TVolumeReading& volume);

struct THostMetric {
  const char* Name;
  const char* Help;
  THostValue Value;
  bool Memory = false;  // written only for a fleet whose reports carry memory figures
};

struct TVolumeMetric {
  const char* Name;
  const char* Help;
  TVolumeValue Value;
};

bool AppendPercent(std::string& out, const std::optional<double>& percent) {
  if (!percent) return false;
  AppendFixed(out, *percent, 2);
  return true;
}

bool AppendFlag(std::string& out, bool flag) {
  out += flag ? '1' : '0';
  return true;
}

const THostMetric kHostMetrics[] = {
    {"vitalcaster_cpu_load_percent", "CPU load in the newest report, percent.",
     [](std::string& out, const THostStatus& h) { return AppendPercent(out, h.Latest.CpuLoad); }},
    {"vitalcaster_memory_used_percent", "Physical memory in use in the newest report, percent.",
     [](std::string& out, const THostStatus& h) { return AppendPercent(out, h.Latest.MemUsed); },
     true},
    {"vitalcaster_swap_used_percent",
     "Swap in use (Windows: commit charge of the commit limit) in the newest report, percent.",
     [](std::string& out, const THostStatus& h) { return AppendPercent(out, h.Latest.SwapUsed); },
     true},
    {"vitalcaster_low_disk_alert", "1 when the newest report carried the low disk alert.",
     [](std::string& out, const THostStatus& h) {
       return h.HasReport && AppendFlag(out, h.Latest.Alert.has_value());
     }},
    {"vitalcaster_last_report_timestamp_seconds",
     "When the newest report arrived by the receiver's clock, Unix time.",
     [](std::string& out, const THostStatus& h) {
       if (!h.HasReport) return false;
       AppendSeconds(out, h.ReceivedMs);
       return true;
     }},
    {"vitalcaster_clock_offset_seconds",
     "The sender's clock minus the receiver's for the newest report (RFC 5424 form).",
     [](std::string& out, const THostStatus& h) {
       const std::optional<int64_t> offset = ClockOffsetMs(h);
       if (!offset) return false;
       AppendSeconds(out, *offset);
       return true;
     }},
    {"vitalcaster_host_silent", "1 when no report came for longer than --silent-after.",
     [](std::string& out, const THostStatus& h) {
       return AppendFlag(out, h.State == THostState::Silent);
     }},
    {"vitalcaster_maintenance_end_timestamp_seconds",
     "When the maintenance entry of a host in MAINTENANCE ends, Unix time.",
     [](std::string& out, const THostStatus& h) {
       if (h.Maintenance == nullptr) return false;
       AppendSeconds(out, h.Maintenance->UntilMs);
       return true;
     }},
    {"vitalcaster_host_unverified",
     "1 when the newest report came with a client certificate that names another host.",
     [](std::string& out, const THostStatus& h) {
       return AppendFlag(out, h.State == THostState::Unverified);
     }},
};

const TVolumeMetric kVolumeMetrics[] = {
    {"vitalcaster_volume_free_percent", "Free share of a volume in the newest report, percent.",
     [](std::string& out, const TVolumeReading& v) {
       if (!v.HasFreePercent()) return false;
       AppendFixed(out, v.FreePercent, 2);
       return true;
     }},
    {"vitalcaster_volume_free_bytes",
     "Free space of a volume as whole GiB reported (reports in GB form), bytes.",
     [](std::string& out, const TVolumeReading& v) {
       if (!v.InGigabytes) return false;
       out += std::to_string(v.FreeGB * kBytesPerGigabyte);
       return true;
     }},
    {"vitalcaster_volume_size_bytes",
     "Size of a volume as whole GiB reported (reports in GB form), bytes.",
     [](std::string& out, const TVolumeReading& v) {
       if (!v.InGigabytes) return false;
       out += std::to_string(v.TotalGB * kBytesPerGigabyte);
       return true;
     }},
};

// Lines gathered into large pieces before they are written: a fleet's metrics are many short
// lines.
class TLines {
 public:
  explicit TLines(TTextOut& out) : out_(out) {}
  ~TLines() { out_.Write(text_); }
  TLines(const TLines&) = delete;
  TLines& operator=(const TLines&) = delete;

  std::string& Text() { return text_; }
  // Ends a line; writes what was gathered once it is large.
  void EndLine() {
    text_ += '\n';
    if (text_.size() >= kPieceBytes) {
      out_.Write(text_);
      text_.clear();
    }
  }

 private:
  static constexpr size_t kPieceBytes = 1 << 16;
  TTextOut& out_;
  std::string text_;
};

void Heading(TLines& lines, std::string_view name, std::string_view help) {
  lines.Text().append("# HELP ").append(name).append(" ").append(help);
  lines.EndLine();
  lines.Text().append("# TYPE ").append(name).append(" gauge");
  lines.EndLine();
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
                        TLines& lines) {
  if (!AnyWatchedServices(fleet)) return;
  static constexpr std::string_view kServiceStates[] = {"running", "stopped", "missing", "unknown",
                                                        "other"};
  Heading(lines, "vitalcaster_service_state",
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
        lines.Text().append(series).append("\",state=\"").append(state).append("\"} ");
        lines.Text() += current ? '1' : '0';
        lines.EndLine();
      }
    }
  }
}

void WriteHostMetrics(const TFleet& fleet, TLines& lines) {
  std::vector<std::string> labels;  // each host's label, escaped once
  labels.reserve(fleet.Hosts.size());
  for (const THostStatus& host : fleet.Hosts)
    labels.push_back("host=\"" + LabelValue(host.FileHost) + "\"");
  const bool memory = AnyMemoryFigures(fleet);
  std::string& text = lines.Text();
  for (const THostMetric& metric : kHostMetrics) {
    if (metric.Memory && !memory) continue;
    Heading(lines, metric.Name, metric.Help);
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      const size_t line_start = text.size();
      text.append(metric.Name).append("{").append(labels[i]).append("} ");
      if (metric.Value(text, fleet.Hosts[i])) {
        lines.EndLine();
      } else {
        text.resize(line_start);  // no value: no series
      }
    }
  }
  // Every state for every host (a state set): a change of state changes values, not series,
  // so alert rules' `for:` and changes() see one series per host and state.
  Heading(lines, "vitalcaster_host_state", "1 for the state the host is in, 0 for the others.");
  std::vector<std::string> states;
  for (const THostState state : kStates) states.push_back(",state=\"" + StateLabel(state) + "\"} ");
  for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
    for (size_t s = 0; s < states.size(); ++s) {
      text.append("vitalcaster_host_state{").append(labels[i]).append(states[s]);
      text += fleet.Hosts[i].State == kStates[s] ? '1' : '0';
      lines.EndLine();
    }
  }
  WriteServiceStates(fleet, labels, lines);
  for (const TVolumeMetric& metric : kVolumeMetrics) {
    Heading(lines, metric.Name, metric.Help);
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      for (const TVolumeReading& volume : fleet.Hosts[i].Latest.Volumes) {
        const size_t line_start = text.size();
        text.append(metric.Name).append("{").append(labels[i]).append(",volume=\"");
        text.append(1, volume.Letter).append("\"} ");
        if (metric.Value(text, volume)) {
          lines.EndLine();
        } else {
          text.resize(line_start);
        }
      }
    }
  }
}

}  // namespace

void WriteMetrics(const TFleet& fleet, TTextOut& out) {
  TLines lines(out);
  WriteHostMetrics(fleet, lines);
  // The watch's own gauges: "NAME{LABELS} VALUE".
  const auto gauge = [&lines](std::string_view series, int64_t value) {
    lines.Text().append(series).append(" ").append(std::to_string(value));
    lines.EndLine();
  };
  Heading(lines, "vitalcaster_watch_hosts", "Hosts with a file in the receiver folder.");
  gauge("vitalcaster_watch_hosts", CountStates(fleet).Total());
  Heading(lines, "vitalcaster_watch_retired_hosts",
          "Hosts silent past --retire-after: counted here, in no other metric.");
  gauge("vitalcaster_watch_retired_hosts", fleet.Retired);
  Heading(lines, "vitalcaster_watch_skipped_lines", "Lines passed over while reading, by reason.");
  const TSkipCounts& s = fleet.Skipped;
  gauge("vitalcaster_watch_skipped_lines{reason=\"not_json\"}", s.NotJson);
  gauge("vitalcaster_watch_skipped_lines{reason=\"not_a_report\"}", s.NotOurs);
  gauge("vitalcaster_watch_skipped_lines{reason=\"bad_time\"}", s.BadTime);
  gauge("vitalcaster_watch_skipped_lines{reason=\"too_long\"}", s.TooLong);
  Heading(lines, "vitalcaster_watch_skipped_files",
          "Folder entries passed over: unreadable host files, FIFOs, devices and sockets.");
  gauge("vitalcaster_watch_skipped_files{reason=\"unreadable\"}", s.Unreadable);
  gauge("vitalcaster_watch_skipped_files{reason=\"not_a_file\"}", s.NotFiles);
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
