#include "watch/MetricsCommand.h"

#include <simdjson.h>

#include "watch/Format.h"

namespace {

using TValue = std::optional<std::string>;

// Milliseconds as seconds with three decimals, exactly.
std::string SecondsText(int64_t ms) {
  const int64_t fraction = ((ms % 1000) + 1000) % 1000;
  return std::to_string((ms - fraction) / 1000) + "." + std::to_string(1000 + fraction).substr(1);
}

struct THostMetric {
  const char* Name;
  const char* Help;
  TValue (*Value)(const THostStatus& host);
};

struct TVolumeMetric {
  const char* Name;
  const char* Help;
  TValue (*Value)(const TVolumeReading& volume);
};

constexpr THostMetric kHostMetrics[] = {
    {"vitalcaster_cpu_load_percent", "CPU load in the newest report, percent.",
     [](const THostStatus& h) -> TValue {
       if (!h.Latest.CpuLoad) return std::nullopt;
       return FormatFixed(*h.Latest.CpuLoad, 2);
     }},
    {"vitalcaster_low_disk_alert", "1 when the newest report carried the low disk alert.",
     [](const THostStatus& h) -> TValue {
       if (!h.HasReport) return std::nullopt;
       return h.Latest.Alert ? "1" : "0";
     }},
    {"vitalcaster_last_report_timestamp_seconds", "When the newest report arrived, Unix time.",
     [](const THostStatus& h) -> TValue {
       if (!h.HasReport) return std::nullopt;
       return SecondsText(h.ReceivedMs);
     }},
    {"vitalcaster_host_silent", "1 when no report came for longer than --silent-after.",
     [](const THostStatus& h) -> TValue { return h.State == THostState::Silent ? "1" : "0"; }},
};

constexpr TVolumeMetric kVolumeMetrics[] = {
    {"vitalcaster_volume_free_percent", "Free share of a volume in the newest report, percent.",
     [](const TVolumeReading& v) -> TValue {
       if (!v.HasFreePercent) return std::nullopt;
       return FormatFixed(v.FreePercent, 2);
     }},
    {"vitalcaster_volume_free_gigabytes", "Free whole GiB of a volume (reports in GB form).",
     [](const TVolumeReading& v) -> TValue {
       if (!v.InGigabytes) return std::nullopt;
       return std::to_string(v.FreeGB);
     }},
    {"vitalcaster_volume_total_gigabytes", "Size of a volume in whole GiB (reports in GB form).",
     [](const TVolumeReading& v) -> TValue {
       if (!v.InGigabytes) return std::nullopt;
       return std::to_string(v.TotalGB);
     }},
};

void Heading(std::string& out, std::string_view name, std::string_view help) {
  out += "# HELP " + std::string(name) + " " + std::string(help) + "\n";
  out += "# TYPE " + std::string(name) + " gauge\n";
}

std::string HostLabel(const THostStatus& host) {
  return "host=\"" + EscapeLabelValue(host.Host) + "\"";
}

}  // namespace

std::string EscapeLabelValue(const std::string& text) {
  std::string escaped;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      if (lead == '\\' || lead == '"') escaped += '\\';
      escaped += lead == '\n' ? std::string("\\n") : std::string(1, text[i]);
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length <= text.size() && simdjson::validate_utf8(text.data() + i, length)) {
      escaped.append(text, i, length);
      i += length;
    } else {
      escaped += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
    }
  }
  return escaped;
}

std::string FormatMetrics(const TFleet& fleet) {
  std::string out;
  for (const THostMetric& metric : kHostMetrics) {
    Heading(out, metric.Name, metric.Help);
    for (const THostStatus& host : fleet.Hosts) {
      const TValue value = metric.Value(host);
      if (value) out += std::string(metric.Name) + "{" + HostLabel(host) + "} " + *value + "\n";
    }
  }
  for (const TVolumeMetric& metric : kVolumeMetrics) {
    Heading(out, metric.Name, metric.Help);
    for (const THostStatus& host : fleet.Hosts) {
      for (const TVolumeReading& volume : host.Latest.Volumes) {
        const TValue value = metric.Value(volume);
        if (!value) continue;
        out += std::string(metric.Name) + "{" + HostLabel(host) + ",volume=\"" + volume.Letter +
               "\"} " + *value + "\n";
      }
    }
  }
  Heading(out, "vitalcaster_watch_hosts", "Hosts with a file in the receiver folder.");
  out += "vitalcaster_watch_hosts " + std::to_string(fleet.Hosts.size()) + "\n";
  Heading(out, "vitalcaster_watch_skipped_lines", "Lines passed over while reading, by reason.");
  const TSkipCounts& s = fleet.Skipped;
  const std::pair<const char*, int64_t> reasons[] = {{"not_json", s.NotJson},
                                                     {"not_a_report", s.NotOurs},
                                                     {"bad_time", s.BadTime},
                                                     {"too_long", s.TooLong}};
  for (const auto& [reason, count] : reasons) {
    out += "vitalcaster_watch_skipped_lines{reason=\"" + std::string(reason) + "\"} " +
           std::to_string(count) + "\n";
  }
  return out;
}
