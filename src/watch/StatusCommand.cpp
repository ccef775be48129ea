#include "watch/StatusCommand.h"

#include <algorithm>
#include <array>

#include "watch/Format.h"

namespace {

// SGR colours (ECMA-48): bold red, red, yellow, green.
std::string_view StateColour(THostState state) {
  switch (state) {
    case THostState::Silent:
      return "\033[1;31m";
    case THostState::LowDisk:
      return "\033[31m";
    case THostState::CpuHigh:
      return "\033[33m";
    case THostState::Ok:
      break;
  }
  return "\033[32m";
}

using TRow = std::array<std::string, 6>;

TRow HostRow(const THostStatus& host) {
  std::string volumes;
  for (const TVolumeReading& volume : host.Latest.Volumes) {
    if (!volumes.empty()) volumes += "  ";
    volumes += VolumeText(volume);
  }
  return {host.Host,
          std::string(StateName(host.State)),
          host.HasReport ? FormatAge(host.AgeMs) : "never",
          CpuText(host.Latest.CpuLoad),
          volumes.empty() ? "-" : volumes,
          host.Latest.Alert.value_or("")};
}

void AppendRow(std::string& out, const TRow& row, const std::array<size_t, 6>& widths,
               std::string_view colour) {
  std::string line;
  for (size_t i = 0; i < row.size(); ++i) {
    std::string cell = row[i];
    if (i + 1 < row.size()) cell.resize(std::max(cell.size(), widths[i]), ' ');
    if (i == 1 && !colour.empty()) {
      cell = std::string(colour) + row[i] + "\033[0m" + cell.substr(row[i].size());
    }
    line += cell;
    if (i + 1 < row.size()) line += "  ";
  }
  line.erase(line.find_last_not_of(' ') + 1);
  out += line + "\n";
}

}  // namespace

std::string FormatStatus(const TFleet& fleet, bool colour) {
  const TRow heading = {"HOST", "STATE", "LAST", "CPU", "VOLUMES (free)", "ALERT"};
  std::vector<TRow> rows;
  rows.reserve(fleet.Hosts.size());
  for (const THostStatus& host : fleet.Hosts) rows.push_back(HostRow(host));
  std::array<size_t, 6> widths{};
  for (size_t i = 0; i < widths.size(); ++i) widths[i] = heading[i].size();
  for (const TRow& row : rows) {
    for (size_t i = 0; i < widths.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  std::string out;
  if (fleet.Hosts.empty()) {
    out = "no hosts in " + fleet.Dir + "\n";
  } else {
    AppendRow(out, heading, widths, "");
    for (size_t i = 0; i < rows.size(); ++i) {
      AppendRow(out, rows[i], widths, colour ? StateColour(fleet.Hosts[i].State) : "");
    }
  }
  out += std::to_string(fleet.Hosts.size()) + (fleet.Hosts.size() == 1 ? " host: " : " hosts: ") +
         StateSummary(CountStates(fleet)) + "; " + SkipSummary(fleet.Skipped) + "\n";
  return out;
}
