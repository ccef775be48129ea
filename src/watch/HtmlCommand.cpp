#include "watch/HtmlCommand.h"

#include <algorithm>
#include <cmath>

#include "core/DateTime.h"
#include "watch/Format.h"

namespace {

constexpr int64_t kHourMs = 3600000;

constexpr const char* kStyle = R"(
body{font:14px/1.35 "DejaVu Sans",Verdana,sans-serif;margin:16px;color:#1d2330;background:#f4f5f8}
h1{font-size:20px;margin:0 0 4px}
.sub{color:#5a6172;margin:0 0 12px}
.counts span{display:inline-block;margin:0 8px 10px 0;padding:3px 10px;border-radius:12px;color:#fff}
table{border-collapse:collapse;background:#fff;width:100%}
th{text-align:left;font-weight:600;color:#5a6172;border-bottom:2px solid #d5d8e0;padding:5px 8px}
td{border-bottom:1px solid #e6e8ee;padding:4px 8px;vertical-align:middle;white-space:nowrap}
.badge{display:inline-block;min-width:66px;text-align:center;padding:2px 6px;border-radius:4px;
color:#fff;font-size:12px;font-weight:700}
.SILENT{background:#7b1fa2}.LOWDISK{background:#c62828}.CPUHIGH{background:#e08a00}.OK{background:#2e7d32}
tr.trouble td:first-child{border-left:4px solid #c62828}
.host{font-weight:600}
.cpu svg{vertical-align:middle;background:#f0f2f6}
.cpu polyline{fill:none;stroke:#3949ab;stroke-width:1.5}
.cpu .now{display:inline-block;width:58px;text-align:right}
.vol{display:inline-block;margin-right:14px}
.bar{display:inline-block;width:70px;height:10px;background:#e3e6ec;border-radius:2px;
vertical-align:middle;overflow:hidden}
.bar span{display:block;height:100%;background:#43a047}
.bar span.low{background:#e53935}
.down{color:#c62828}.up{color:#2e7d32}.flat{color:#8a90a0}
.alert{color:#c62828;font-weight:700}
footer{color:#5a6172;margin-top:10px;font-size:12px}
)";

// A free share below this shows its bar in red (the agent's own threshold is not in the
// report; 10 % is the usual MinFreeSpacePct).
constexpr double kLowBarPercent = 10;

std::string StateClass(THostState state) {
  std::string name(StateName(state));
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

std::string UtcText(int64_t ms) {
  const TDateTime t = MillisecondsToDateTime(ms);
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(t.Year) + "-" + two(t.Month) + "-" + two(t.Day) + " " + two(t.Hour) + ":" +
         two(t.Minute) + " UTC";
}

// The load per slot as an SVG line, y up, 0 to 100 %; a slot without a load breaks the line.
std::string Sparkline(const std::vector<double>& cpu) {
  const size_t slots = std::max<size_t>(cpu.size(), 2);
  std::string svg = "<svg width=\"120\" height=\"26\" viewBox=\"0 0 " + std::to_string(slots - 1) +
                    " 100\" preserveAspectRatio=\"none\">";
  std::string points;
  const auto flush = [&svg, &points] {
    if (!points.empty()) {
      svg += "<polyline vector-effect=\"non-scaling-stroke\" points=\"" + points + "\"/>";
    }
    points.clear();
  };
  for (size_t i = 0; i < cpu.size(); ++i) {
    if (std::isnan(cpu[i])) {
      flush();
      continue;
    }
    if (!points.empty()) points += ' ';
    points += std::to_string(i) + "," + FormatFixed(100 - std::clamp(cpu[i], 0.0, 100.0), 1);
  }
  flush();
  return svg + "</svg>";
}

std::string VolumeCell(const TVolumeReading& volume, const THostTrend* trend) {
  std::string cell = "<span class=\"vol\">";
  if (volume.HasFreePercent) {
    const double share = std::clamp(volume.FreePercent, 0.0, 100.0);
    cell += "<span class=\"bar\"><span" +
            std::string(share < kLowBarPercent ? " class=\"low\"" : "") +
            " style=\"width:" + FormatFixed(share, 1) + "%\"></span></span> ";
  }
  cell += EscapeHtml(VolumeText(volume));
  const auto found =
      trend ? std::find_if(trend->Volumes.begin(), trend->Volumes.end(),
                           [&volume](const TVolumeTrend& t) { return t.Letter == volume.Letter; })
            : std::vector<TVolumeTrend>::const_iterator();
  if (trend && found != trend->Volumes.end()) {
    const double change = found->NewestPercent - found->OldestPercent;
    const std::string amount = FormatFixed(std::fabs(change), 1);
    if (amount == "0.0") {
      cell += " <span class=\"flat\" title=\"no change in the window\">&#9644;</span>";
    } else {
      cell += change < 0 ? " <span class=\"down\">&#9660;" : " <span class=\"up\">&#9650;";
      cell += amount + "</span>";
    }
  }
  return cell + "</span>";
}

std::string HostRow(const THostStatus& host, const THostTrend* trend) {
  const bool trouble = host.State != THostState::Ok;
  std::string row = trouble ? "<tr class=\"trouble\">" : "<tr>";
  row += "<td class=\"host\">" + EscapeHtml(host.Host) + "</td>";
  row += "<td><span class=\"badge " + StateClass(host.State) + "\">" +
         std::string(StateName(host.State)) + "</span></td>";
  row +=
      "<td>" + (host.HasReport ? FormatAge(host.AgeMs) + " ago" : std::string("never")) + "</td>";
  row += "<td class=\"cpu\">" + Sparkline(trend ? trend->Cpu : std::vector<double>()) +
         " <span class=\"now\">" + CpuText(host.Latest.CpuLoad) + "</span></td><td>";
  for (const TVolumeReading& volume : host.Latest.Volumes) row += VolumeCell(volume, trend);
  row += "</td><td class=\"alert\">" + EscapeHtml(host.Latest.Alert.value_or("")) + "</td></tr>\n";
  return row;
}

std::string Header(const TFleet& fleet, const THtmlOptions& options) {
  const TStateCounts counts = CountStates(fleet);
  std::string html = "<h1>Vitalcaster: " + std::to_string(fleet.Hosts.size()) + " hosts</h1>\n";
  html += "<p class=\"sub\">" + EscapeHtml(fleet.Dir) + ", " + UtcText(fleet.NowMs) +
          "; CPU over the last " + std::to_string(options.Hours) + " h</p>\n<p class=\"counts\">";
  for (const THostState state :
       {THostState::Silent, THostState::LowDisk, THostState::CpuHigh, THostState::Ok}) {
    html += "<span class=\"" + StateClass(state) + "\">" + std::to_string(counts[state]) + " " +
            std::string(StateName(state)) + "</span>";
  }
  return html + "</p>\n";
}

}  // namespace

TTrendBuilder::TTrendBuilder(int64_t window_start_ms, int64_t window_end_ms, int slots)
    : start_ms_(window_start_ms),
      end_ms_(std::max(window_end_ms, window_start_ms + 1)),
      sums_(static_cast<size_t>(std::max(slots, 1)), 0.0),
      counts_(static_cast<size_t>(std::max(slots, 1)), 0) {}

bool TTrendBuilder::Add(const TReport& report, int64_t received_ms) {
  if (received_ms < start_ms_) return false;
  ++reports_;
  if (report.CpuLoad) {
    const int64_t at = std::min(received_ms, end_ms_ - 1) - start_ms_;
    const auto slot =
        static_cast<size_t>(at * static_cast<int64_t>(sums_.size()) / (end_ms_ - start_ms_));
    sums_[slot] += *report.CpuLoad;
    ++counts_[slot];
  }
  for (const TVolumeReading& volume : report.Volumes) {
    if (!volume.HasFreePercent) continue;
    const auto [entry, added] = volumes_.try_emplace(volume.Letter);
    entry->second.Letter = volume.Letter;
    if (added) entry->second.NewestPercent = volume.FreePercent;
    entry->second.OldestPercent = volume.FreePercent;
  }
  return true;
}

THostTrend TTrendBuilder::Finish() const {
  THostTrend trend;
  trend.Reports = reports_;
  for (size_t i = 0; i < sums_.size(); ++i) {
    trend.Cpu.push_back(counts_[i] > 0 ? sums_[i] / counts_[i] : std::nan(""));
  }
  for (const auto& entry : volumes_) trend.Volumes.push_back(entry.second);
  return trend;
}

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string RenderHtml(const TFleet& fleet, const std::map<std::string, THostTrend>& trends,
                       const THtmlOptions& options) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\">"
      "<title>Vitalcaster fleet</title><style>" +
      std::string(kStyle) + "</style></head><body>\n" + Header(fleet, options);
  html += "<table><thead><tr><th>Host</th><th>State</th><th>Last report</th><th>CPU, last " +
          std::to_string(options.Hours) +
          " h</th><th>Volumes (free, change in the window)</th><th>Alert</th></tr></thead>"
          "<tbody>\n";
  for (const THostStatus& host : fleet.Hosts) {
    const auto trend = trends.find(host.Host);
    html += HostRow(host, trend == trends.end() ? nullptr : &trend->second);
  }
  html += "</tbody></table>\n<footer>" + StateSummary(CountStates(fleet)) + "; " +
          EscapeHtml(SkipSummary(fleet.Skipped)) + ". Made by vitalcaster-watch.</footer>\n";
  return html + "</body></html>\n";
}

bool ReadFleetTrends(const std::string& dir, int64_t now_ms, const TStateRules& rules,
                     const THtmlOptions& options, TFleet& fleet,
                     std::map<std::string, THostTrend>& trends, std::string& error) {
  trends.clear();
  const int64_t start_ms = now_ms - options.Hours * kHourMs;
  const THostReader with_trend = [&](const std::string& folder, const std::string& host,
                                     TReportParser& parser, TSkipCounts& skipped) {
    TTrendBuilder builder(start_ms, now_ms, options.Slots);
    THostScan scan = ScanHost(folder, host, parser, skipped,
                              [&builder](const TReport& report, int64_t received_ms) {
                                return builder.Add(report, received_ms);
                              });
    trends.emplace(host, builder.Finish());
    return scan;
  };
  return ReadFleetWith(dir, now_ms, rules, with_trend, fleet, error);
}
