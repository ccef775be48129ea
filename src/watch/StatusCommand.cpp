#include "watch/StatusCommand.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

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
constexpr size_t kHostColumn = 0;
constexpr size_t kStateColumn = 1;
constexpr size_t kMemoryColumn = 5;  // only for a fleet whose reports carry memory figures
constexpr size_t kAlertColumn = 7;   // the last: never padded, so its width never counts
constexpr std::array<std::string_view, kColumns> kHeading = {
    "HOST", "STATE", "LAST", "CLOCK", "CPU", "MEMORY", "VOLUMES (free)", "ALERT"};

using TCells = std::array<std::string_view, kColumns>;

// A cell's width in characters: the program's own cells are ASCII; the sender's text (the host,
// the note) may hold wider characters.
size_t CellWidth(size_t column, std::string_view cell) {
  return column == kHostColumn || column == kAlertColumn ? CharacterCount(cell) : cell.size();
}

// A row's cells one after the other in one buffer that every row reuses.
struct TRow {
  std::string Text;
  std::array<size_t, kColumns + 1> Starts{};  // cell i is [Starts[i], Starts[i + 1])

  std::string_view Cell(size_t i) const {
    return std::string_view(Text).substr(Starts[i], Starts[i + 1] - Starts[i]);
  }
  void ViewCells(TCells& cells) const {
    for (size_t i = 0; i < kColumns; ++i) cells[i] = Cell(i);
  }
};

// The memory cell stays empty when the column is not shown.
void BuildRow(const THostStatus& host, bool memory, TRow& row) {
  std::string& text = row.Text;
  text.clear();
  size_t cell = 0;
  const auto next_cell = [&] { row.Starts[++cell] = text.size(); };
  AppendVisibleText(text, host.FileHost);
  next_cell();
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
  if (memory) AppendMemory(text, host.Latest);
  next_cell();
  for (const TVolumeReading& volume : host.Latest.Volumes) {
    if (&volume != &host.Latest.Volumes.front()) text += "  ";
    AppendVolume(text, volume);
  }
  if (host.Latest.Volumes.empty()) text += '-';
  next_cell();
  AppendVisibleText(text, HostNote(host));
  next_cell();
}

// The rows built while the widths are found, kept in order for the pass that writes them, up
// to a budget of bytes: the rows of most fleets are built once, and a large fleet's memory
// stays where it is, since the rows beyond the budget are built again. Each kept row is a byte
// for each cell's length, then the cells; a row with a longer cell is built again too.
class TKeptRows {
 public:
  explicit TKeptRows(size_t budget) : budget_(budget) {}

  // Called for every row, in order.
  void Keep(const TRow& row) {
    if (full_) return;
    bool short_cells = true;
    for (size_t i = 0; i < kColumns; ++i) {
      short_cells = short_cells && row.Starts[i + 1] - row.Starts[i] < kNotKept;
    }
    const size_t size = short_cells ? kColumns + row.Text.size() : 1;
    if (size > budget_ - used_) {
      full_ = true;  // this row and all after it are built again
      return;
    }
    // Pages of the buffer are taken only as rows are written into it.
    if (!text_) text_ = std::make_unique_for_overwrite<char[]>(budget_);
    char* at = text_.get() + used_;
    used_ += size;
    if (!short_cells) {
      *at = static_cast<char>(kNotKept);
      return;
    }
    for (size_t i = 0; i < kColumns; ++i) {
      at[i] = static_cast<char>(row.Starts[i + 1] - row.Starts[i]);
    }
    row.Text.copy(at + kColumns, row.Text.size());
  }

  // The next row's cells; false when that row was not kept.
  bool Next(TCells& cells) {
    if (read_ == used_) return false;
    const char* at = text_.get() + read_;
    const auto* lengths = reinterpret_cast<const unsigned char*>(at);
    if (lengths[0] == kNotKept) {
      ++read_;
      return false;
    }
    at += kColumns;
    for (size_t i = 0; i < kColumns; ++i) {
      cells[i] = std::string_view(at, lengths[i]);
      at += lengths[i];
    }
    read_ = static_cast<size_t>(at - text_.get());
    return true;
  }

 private:
  static constexpr unsigned char kNotKept = 0xFF;  // no cell of a kept row is this long

  size_t budget_;
  std::unique_ptr<char[]> text_;
  size_t used_ = 0;
  size_t read_ = 0;
  bool full_ = false;
};

constexpr std::string_view kColourEnd = "\033[0m";

// Each column as wide as its widest cell and two spaces; colour around the state. The row goes
// onto the end of `text`: laid down as spaces, then each cell copied to its place.
void AppendRow(std::string& text, const TCells& cells, const std::array<size_t, kColumns>& widths,
               std::string_view colour, bool memory) {
  std::array<size_t, kColumns> padding{};
  size_t size = 0;
  for (size_t i = 0; i < kColumns; ++i) {
    if (i == kMemoryColumn && !memory) continue;
    if (i + 1 < kColumns) {
      const size_t width = CellWidth(i, cells[i]);
      padding[i] = std::max(width, widths[i]) - width + 2;
    }
    size += cells[i].size() + padding[i];
  }
  if (!colour.empty()) size += colour.size() + kColourEnd.size();
  const size_t start = text.size();
  text.resize(start + size + 1, ' ');
  char* const row = text.data() + start;
  char* at = row;
  const auto copy = [&at](std::string_view piece) {
    std::memcpy(at, piece.data(), piece.size());
    at += piece.size();
  };
  for (size_t i = 0; i < kColumns; ++i) {
    if (i == kMemoryColumn && !memory) continue;
    if (i == kStateColumn && !colour.empty()) {
      copy(colour);
      copy(cells[i]);
      copy(kColourEnd);
    } else {
      copy(cells[i]);
    }
    at += padding[i];
  }
  while (at > row && at[-1] == ' ') --at;  // no spaces at the end of a line
  *at++ = '\n';
  text.resize(static_cast<size_t>(at - text.data()));
}

// Rows gather in one buffer and go out in pieces of about this size.
constexpr size_t kOutputPiece = size_t{64} << 10;

}  // namespace

void WriteStatus(const TFleet& fleet, bool colour, TTextOut& out, size_t kept_row_bytes) {
  const bool memory = AnyMemoryFigures(fleet);
  std::array<size_t, kColumns> widths{};
  for (size_t i = 0; i < kColumns; ++i) widths[i] = kHeading[i].size();
  TRow row;
  TKeptRows kept(kept_row_bytes);
  // Two passes over the hosts (widths, then rows); the rows in between only up to the budget.
  for (const THostStatus& host : fleet.Hosts) {
    BuildRow(host, memory, row);
    for (size_t i = 0; i < kAlertColumn; ++i) {
      widths[i] = std::max(widths[i], CellWidth(i, row.Cell(i)));
    }
    kept.Keep(row);
  }
  std::string text;
  if (fleet.Hosts.empty() && fleet.Retired == 0) {
    text = "no hosts in " + TerminalText(fleet.Dir) + "\n";
  } else {
    text.reserve(kOutputPiece + 4096);
    AppendRow(text, kHeading, widths, "", memory);
    TCells cells;
    for (const THostStatus& host : fleet.Hosts) {
      if (!kept.Next(cells)) {
        BuildRow(host, memory, row);
        row.ViewCells(cells);
      }
      AppendRow(text, cells, widths, colour ? StateColour(host.State) : "", memory);
      if (text.size() >= kOutputPiece) {
        out.Write(text);
        text.clear();
      }
    }
  }
  const TStateCounts counts = CountStates(fleet);
  text += std::to_string(counts.Total()) + (counts.Total() == 1 ? " host: " : " hosts: ") +
          StateSummary(counts) + RetiredSummary(fleet) + "; " + SkipSummary(fleet.Skipped) + "\n";
  out.Write(text);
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
