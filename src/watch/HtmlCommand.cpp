#include "watch/HtmlCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "watch/CommandOutput.h"
#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/HtmlWriter.h"

namespace {

constexpr int64_t kHourMs = 3600000;

constexpr TMarkup kStyle = R"(
body{font:14px/1.35 "DejaVu Sans",Verdana,sans-serif;margin:16px;color:#1d2330;background:#f4f5f8}
h1{font-size:20px;margin:0 0 4px}
.sub{color:#5a6172;margin:0 0 12px}
.counts span{display:inline-block;margin:0 8px 10px 0;padding:3px 10px;border-radius:12px;color:#fff}
table{border-collapse:collapse;background:#fff;width:100%;table-layout:fixed}
th{text-align:left;font-weight:600;color:#5a6172;border-bottom:2px solid #d5d8e0;padding:5px 8px}
td{border-bottom:1px solid #e6e8ee;padding:4px 8px;vertical-align:middle;white-space:nowrap;
overflow:hidden;text-overflow:ellipsis}
th.host{width:16%}th.state{width:100px}th.last{width:90px}th.clock{width:96px}th.cpu{width:190px}
th.mem{width:130px}th.vols{width:30%}
.badge{display:inline-block;min-width:66px;text-align:center;padding:2px 6px;border-radius:4px;
color:#fff;font-size:12px;font-weight:700}
.UNVERIFIED{background:#37474f}.SILENT{background:#7b1fa2}.UNREADABLE{background:#6d4c41}
.LOWDISK{background:#c62828}.CLOCKSKEW{background:#ad6800}.CPUHIGH{background:#e08a00}
.SERVICEDOWN{background:#b71c1c}.MEMHIGH{background:#c77800}
.MAINTENANCE{background:#1565c0}.OK{background:#2e7d32}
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
.more td{color:#5a6172;font-style:italic}
footer{color:#5a6172;margin-top:10px;font-size:12px}
)";

std::string StateClass(THostState state) {
  std::string name(StateName(state));
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

// The load per slot as an SVG line, y up, 0 to 100 %; a slot without a load breaks the line.
// " X,Y" (no space before the first): the slot, and the height from 0 to 100 with one decimal.
void AppendPoint(std::string& points, size_t slot, double height) {
  char text[32];
  char* end = text;
  if (!points.empty()) *end++ = ' ';
  end = std::to_chars(end, text + sizeof text, slot).ptr;
  *end++ = ',';
  end = std::to_chars(end, text + sizeof text, height, std::chars_format::fixed, 1).ptr;
  points.append(text, end);
}

void Sparkline(THtmlWriter& page, const std::vector<double>& cpu) {
  const size_t slots = std::max<size_t>(cpu.size(), 2);
  page.Markup("<svg width=\"120\" height=\"26\" viewBox=\"0 0 ")
      .Text(std::to_string(slots - 1))
      .Markup(" 100\" preserveAspectRatio=\"none\">");
  std::string points;
  const auto flush = [&page, &points] {
    if (!points.empty()) {
      page.Markup("<polyline vector-effect=\"non-scaling-stroke\" points=\"")
          .Text(points)
          .Markup("\"/>");
    }
    points.clear();
  };
  for (size_t i = 0; i < cpu.size(); ++i) {
    if (std::isnan(cpu[i])) {
      flush();
      continue;
    }
    AppendPoint(points, i, 100 - std::clamp(cpu[i], 0.0, 100.0));
  }
  flush();
  page.Markup("</svg>");
}

void VolumeChange(THtmlWriter& page, const TVolumeReading& volume, const THostTrend* trend) {
  if (trend == nullptr) return;
  const auto found =
      std::find_if(trend->Volumes.begin(), trend->Volumes.end(),
                   [&volume](const TVolumeTrend& t) { return t.Letter == volume.Letter; });
  if (found == trend->Volumes.end()) return;
  const double change = found->NewestPercent - found->OldestPercent;
  const std::string amount = FormatFixed(std::fabs(change), 1);
  if (amount == "0.0") {
    page.Markup(" <span class=\"flat\" title=\"no change in the window\">&#9644;</span>");
    return;
  }
  if (change < 0) {
    page.Markup(" <span class=\"down\">&#9660;");
  } else {
    page.Markup(" <span class=\"up\">&#9650;");
  }
  page.Text(amount).Markup("</span>");
}

void VolumeCell(THtmlWriter& page, const TVolumeReading& volume, const THostTrend* trend,
                double low_percent) {
  page.Markup("<span class=\"vol\">");
  if (volume.HasFreePercent()) {
    const double share = std::clamp(volume.FreePercent, 0.0, 100.0);
    page.Markup("<span class=\"bar\"><span");
    if (share < low_percent) page.Markup(" class=\"low\"");
    page.Markup(" style=\"width:").Text(FormatFixed(share, 1)).Markup("%\"></span></span> ");
  }
  page.Text(VolumeText(volume));
  VolumeChange(page, volume, trend);
  page.Markup("</span>");
}

// `memory`: the fleet's reports carry memory figures, and the page has their column.
void HostRow(THtmlWriter& page, const THostStatus& host, const THostTrend* trend,
             double low_percent, bool memory) {
  const std::optional<int64_t> offset = ClockOffsetMs(host);
  if (NeedsAttention(host.State)) {
    page.Markup("<tr class=\"trouble\">");
  } else {
    page.Markup("<tr>");
  }
  page.Markup("<td class=\"host\" title=\"")
      .Text(host.FileHost)
      .Markup("\">")
      .Text(host.FileHost)
      .Markup("</td><td><span class=\"badge ")
      .Text(StateClass(host.State))
      .Markup("\">")
      .Text(StateName(host.State))
      .Markup("</span></td><td>")
      .Text(host.HasReport ? FormatAge(host.AgeMs) + " ago" : "never")
      .Markup("</td><td>")
      .Text(offset ? ClockOffsetText(*offset) : "-")
      .Markup("</td><td class=\"cpu\">");
  Sparkline(page, trend ? trend->Cpu : std::vector<double>());
  page.Markup(" <span class=\"now\">")
      .Text(CpuText(host.Latest.CpuLoad))
      .Markup("</span></td><td>");
  if (memory) page.Text(MemoryText(host.Latest)).Markup("</td><td>");
  for (const TVolumeReading& volume : host.Latest.Volumes) {
    VolumeCell(page, volume, trend, low_percent);
  }
  const std::string note = HostNote(host);
  page.Markup("</td><td class=\"alert\" title=\"")
      .Text(note)
      .Markup("\">")
      .Text(note)
      .Markup("</td></tr>\n");
}

void Header(THtmlWriter& page, const TFleet& fleet, const TStateCounts& counts,
            const THtmlOptions& options) {
  page.Markup("<h1>Vitalcaster: ")
      .Text(std::to_string(counts.Total()))
      .Markup(" hosts</h1>\n<p class=\"sub\">")
      .Text(fleet.Dir + ", " + UtcText(fleet.NowMs) + "; CPU over the last " +
            std::to_string(options.Hours) + " h")
      .Markup("</p>\n<p class=\"counts\">");
  for (const THostState state : kStates) {
    if (counts[state] == 0 && state != THostState::Silent && state != THostState::LowDisk &&
        state != THostState::CpuHigh && state != THostState::Ok) {
      continue;
    }
    page.Markup("<span class=\"")
        .Text(StateClass(state))
        .Markup("\">")
        .Text(std::to_string(counts[state]) + " " + std::string(StateName(state)))
        .Markup("</span>");
  }
  page.Markup("</p>\n");
}

// The rows for hosts that are counted but not listed.
void UnlistedRows(THtmlWriter& page, const TFleet& fleet, bool memory) {
  const auto row = [&page, memory]() -> THtmlWriter& {
    if (memory) return page.Markup("<tr class=\"more\"><td colspan=\"8\">");
    return page.Markup("<tr class=\"more\"><td colspan=\"7\">");
  };
  const int64_t ok = fleet.Unlisted[THostState::Ok];
  const int64_t planned = fleet.Unlisted[THostState::Maintenance];
  const std::pair<int64_t, const char*> rows[] = {
      {fleet.Unlisted.Total() - ok - planned,
       " more host needing attention, not listed (vitalcaster-watch status lists them)"},
      {planned, " host in maintenance, not listed (html --all lists every host)"},
      {ok, " host OK, not listed (html --all lists every host)"},
      {fleet.Retired, " host retired (silent past --retire-after), not listed"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    if (rows[i].first == 0) continue;
    std::string text = rows[i].second;
    if (rows[i].first != 1) text.insert(text.find("host") + 4, "s");
    row()
        .Text((i == 0 ? "and " : "") + std::to_string(rows[i].first) + text)
        .Markup("</td></tr>\n");
  }
}

}  // namespace

void WriteHtml(const TFleet& fleet, const std::map<std::string, THostTrend>& trends,
               const THtmlOptions& options, TTextOut& out) {
  const TStateCounts counts = CountStates(fleet);
  const bool memory = AnyMemoryFigures(fleet);
  THtmlWriter page(out);
  page.Markup(
          "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width\">"
          "<title>Vitalcaster fleet</title><style>")
      .Markup(kStyle)
      .Markup("</style></head><body>\n");
  Header(page, fleet, counts, options);
  page.Markup(
          "<table><thead><tr><th class=\"host\">Host</th><th class=\"state\">State</th>"
          "<th class=\"last\">Last report</th><th class=\"clock\">Clock</th>"
          "<th class=\"cpu\">CPU, last ")
      .Text(std::to_string(options.Hours))
      .Markup(" h</th>");
  if (memory) page.Markup("<th class=\"mem\">Memory</th>");
  page.Markup(
      "<th class=\"vols\">Volumes (free, change in the "
      "window)</th><th>Alert</th>"
      "</tr></thead>"
      "<tbody>\n");
  for (const THostStatus& host : fleet.Hosts) {
    const auto trend = trends.find(host.FileHost);
    HostRow(page, host, trend == trends.end() ? nullptr : &trend->second, options.FreeLowPercent,
            memory);
  }
  UnlistedRows(page, fleet, memory);
  page.Markup("</tbody></table>\n<footer>")
      .Text(StateSummary(counts) + RetiredSummary(fleet) + "; " + SkipSummary(fleet.Skipped) +
            ". Made by vitalcaster-watch.")
      .Markup("</footer>\n</body></html>\n");
}

std::string RenderHtml(const TFleet& fleet, const std::map<std::string, THostTrend>& trends,
                       const THtmlOptions& options) {
  TStringOut out;
  WriteHtml(fleet, trends, options, out);
  return out.Text;
}

int RunHtml(const TWatchOptions& options, TRunContext& context) {
  THtmlOptions html;
  html.Hours = options.Hours;
  html.All = options.All;
  html.FreeLowPercent = options.Rules.States.FreeLowPercent;
  const TListing listing{context.NowMs - options.Hours * kHourMs, html.Slots, html.Limit, html.All};
  TFleet fleet;
  std::map<std::string, THostTrend> trends;
  std::string error;
  if (!ReadListedHosts(options.Dirs, context.NowMs, options.Rules.States, listing, fleet, trends,
                       error)) {
    return Failure(context, error);
  }
  return WriteOutput(options, context, [&](TTextOut& out) { WriteHtml(fleet, trends, html, out); });
}
