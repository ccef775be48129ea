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
constexpr size_t kStateColumn = 1;
constexpr size_t kMemoryColumn = 5;  // only for a fleet whose reports carry memory figures
constexpr std::array<std::string_view, kColumns> kHeading = {
    "HOST", "STATE", "LAST", "CLOCK", "CPU", "MEMORY", "VOLUMES (free)", "ALERT"};

// A row's cells one after the other in one buffer that every row reuses: a fleet's rows are
// built twice (widths, then lines), each time without a string of their own.
struct TRow {
  std::string Text;
  std::array<size_t, kColumns + 1> Starts{};  // cell i is [Starts[i], Starts[i + 1])
  std::array<size_t, kColumns> Widths{};      // in characters

  std::string_view Cell(size_t i) const {
    return std::string_view(Text).substr(Starts[i], Starts[i + 1] - Starts[i]);
  }
};

void BuildRow(const THostStatus& host, TRow& row) {
  std::string& text = row.Text;
  text.clear();
  size_t cell = 0;
  // The program's own cells are ASCII; the sender's text may hold wider characters.
  const auto next_cell = [&](bool ascii = true) {
    row.Starts[cell + 1] = text.size();
    row.Widths[cell] = ascii ? row.Cell(cell).size() : CharacterCount(row.Cell(cell));
    ++cell;
  };
  AppendVisibleText(text, host.FileHost);
  next_cell(false);
  text += StateName(host.State);
  next_cell();
  if (host.HasReport) {
    AppendAge(text, host.AgeMs);
  } else {
    text += "never";
  }
  next_cell();
  const std::optional<int64_t> offset = ClockOffsetMs(host);
  if (offset) {
    AppendClockOffset(text, *offset);
  } else {
    text += '-';
  }
  next_cell();
  AppendCpu(text, host.Latest.CpuLoad);
  next_cell();
  AppendMemory(text, host.Latest);
  next_cell();
  for (const TVolumeReading& volume : host.Latest.Volumes) {
    if (&volume != &host.Latest.Volumes.front()) text += "  ";
    AppendVolume(text, volume);
  }
  if (host.Latest.Volumes.empty()) text += '-';
  next_cell();
  AppendVisibleText(text, HostNote(host));
  next_cell(false);
}

// Each column as wide as its widest cell and two spaces; colour around the state.
void WriteRow(TTextOut& out, const TRow& row, const std::array<size_t, kColumns>& widths,
              std::string_view colour, bool memory) {
  thread_local std::string line;  // one buffer for every row
  line.clear();
  for (size_t i = 0; i < kColumns; ++i) {
    if (i == kMemoryColumn && !memory) continue;
    const std::string_view cell = row.Cell(i);
    if (i == kStateColumn && !colour.empty()) {
      line.append(colour).append(cell).append("\033[0m");
    } else {
      line += cell;
    }
    const size_t width = row.Widths[i];
    if (i + 1 < kColumns) line.append(std::max(width, widths[i]) - width + 2, ' ');
  }
  line.erase(line.find_last_not_of(' ') + 1);
  line += '\n';
  out.Write(line);
}

}  // namespace

void WriteStatus(const TFleet& fleet, bool colour, TTextOut& out) {
  TRow heading;
  std::array<size_t, kColumns> widths{};
  for (size_t i = 0; i < kColumns; ++i) {
    heading.Text += kHeading[i];
    heading.Starts[i + 1] = heading.Text.size();
    heading.Widths[i] = widths[i] = kHeading[i].size();
  }
  TRow row;
  // Two passes over the hosts (widths, then rows): the rows are never all in memory.
  for (const THostStatus& host : fleet.Hosts) {
    BuildRow(host, row);
    for (size_t i = 0; i < kColumns; ++i) widths[i] = std::max(widths[i], row.Widths[i]);
  }
  if (fleet.Hosts.empty() && fleet.Retired == 0) {
    out.Write("no hosts in " + TerminalText(fleet.Dir) + "\n");
  } else {
    const bool memory = AnyMemoryFigures(fleet);
    WriteRow(out, heading, widths, "", memory);
    for (const THostStatus& host : fleet.Hosts) {
      BuildRow(host, row);
      WriteRow(out, row, widths, colour ? StateColour(host.State) : "", memory);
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
