#include "watch/StatusCommand.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "watch/CommandOutput.h"
#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/SafeText.h"

namespace {

// SGR colours (ECMA-48): bold magenta, bold red, magenta, red, yellow, yellow, blue, green.
std::string_view StateColour(THostState state) {
  switch (state) {
    case THostState::Unverified:
      return "\033[1;35m";
    case THostState::Silent:
      return "\033[1;31m";
    case THostState::Unreadable:
      return "\033[35m";
    case THostState::LowDisk:
    case THostState::ServiceDown:
      return "\033[31m";
    case THostState::ClockSkew:
    case THostState::CpuHigh:
    case THostState::MemHigh:
      return "\033[33m";
    case THostState::Maintenance:
      return "\033[34m";
    case THostState::Ok:
      break;
  }
  return "\033[32m";
}

constexpr size_t kColumns = 8;
using TRow = std::array<std::string, kColumns>;
constexpr size_t kStateColumn = 1;
constexpr size_t kMemoryColumn = 5;  // only for a fleet whose reports carry memory figures

TRow HostRow(const THostStatus& host) {
  std::string volumes;
  for (const TVolumeReading& volume : host.Latest.Volumes) {
    if (!volumes.empty()) volumes += "  ";
    volumes += VolumeText(volume);
  }
  const std::optional<int64_t> offset = ClockOffsetMs(host);
  return {TerminalText(host.FileHost),
          std::string(StateName(host.State)),
          host.HasReport ? FormatAge(host.AgeMs) : "never",
          offset ? ClockOffsetText(*offset) : "-",
          CpuText(host.Latest.CpuLoad),
          MemoryText(host.Latest),
          volumes.empty() ? "-" : volumes,
          TerminalText(HostNote(host))};
}

void WriteRow(TTextOut& out, const TRow& row, const std::array<size_t, kColumns>& widths,
              std::string_view colour, bool memory) {
  thread_local std::string line;  // one buffer for every row
  line.clear();
  for (size_t i = 0; i < row.size(); ++i) {
    if (i == kMemoryColumn && !memory) continue;
    const size_t width = CharacterCount(row[i]);
    if (i == kStateColumn && !colour.empty()) {
      line.append(colour).append(row[i]).append("\033[0m");
    } else {
      line += row[i];
    }
    if (i + 1 < row.size()) line.append(std::max(width, widths[i]) - width + 2, ' ');
  }
  line.erase(line.find_last_not_of(' ') + 1);
  line += '\n';
  out.Write(line);
}

}  // namespace

void WriteStatus(const TFleet& fleet, bool colour, TTextOut& out) {
  const TRow heading = {"HOST", "STATE",  "LAST",           "CLOCK",
                        "CPU",  "MEMORY", "VOLUMES (free)", "ALERT"};
  std::array<size_t, kColumns> widths{};
  for (size_t i = 0; i < kColumns; ++i) widths[i] = heading[i].size();
  // Two passes over the hosts (widths, then rows): the rows are never all in memory.
  for (const THostStatus& host : fleet.Hosts) {
    const TRow row = HostRow(host);
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], CharacterCount(row[i]));
  }
  if (fleet.Hosts.empty() && fleet.Retired == 0) {
    out.Write("no hosts in " + TerminalText(fleet.Dir) + "\n");
  } else {
    const bool memory = AnyMemoryFigures(fleet);
    WriteRow(out, heading, widths, "", memory);
    for (const THostStatus& host : fleet.Hosts) {
      WriteRow(out, HostRow(host), widths, colour ? StateColour(host.State) : "", memory);
    }
  }
  const TStateCounts counts = CountStates(fleet);
  out.Write(std::to_string(counts.Total()) + (counts.Total() == 1 ? " host: " : " hosts: ") +
            StateSummary(counts) + RetiredSummary(fleet) + "; " + SkipSummary(fleet.Skipped) +
            "\n");
}

std::string FormatStatus(const TFleet& fleet, bool colour) {
  TStringOut out;
  WriteStatus(fleet, colour, out);
  return out.Text;
}

int RunStatus(const TWatchOptions& options, TRunContext& context) {
  TFleet fleet;
  std::string error;
  if (!ReadFleet(options.Dirs, context.NowMs, options.Rules.States, fleet, error)) {
    return Failure(context, error);
  }
  const bool colour =
      options.Colour == TColour::Always || (options.Colour == TColour::Auto && context.Terminal);
  WriteStatus(fleet, colour, context.Out);
  return 0;
}
