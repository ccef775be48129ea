#include "watch/MetricsCommand.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "watch/CommandOutput.h"
#include "watch/FleetReader.h"
#include "watch/Format.h"
#include "watch/SafeText.h"

namespace {

constexpr int64_t kBytesPerGigabyte = int64_t{1} << 30;  // the agent's GB are GiB

template <typename TInteger>
void AppendInteger(std::string& out, TInteger n) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, n).ptr);
}

// Appends milliseconds as seconds with three decimals, exactly: "1797233326.123", "-1.500".
void AppendSeconds(std::string& out, int64_t ms) {
  if (ms < 0) out += '-';
  const uint64_t magnitude = ms < 0 ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  AppendInteger(out, magnitude / 1000);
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
       AppendInteger(out, v.FreeGB * kBytesPerGigabyte);
       return true;
     }},
    {"vitalcaster_volume_size_bytes",
     "Size of a volume as whole GiB reported (reports in GB form), bytes.",
     [](std::string& out, const TVolumeReading& v) {
       if (!v.InGigabytes) return false;
       AppendInteger(out, v.TotalGB * kBytesPerGigabyte);
       return true;
     }},
};

// Lines laid down into large pieces before they are written: a fleet's metrics are many short
// lines. Each line's length is known first; its pieces are copied into room made once.
class TLines {
 public:
  explicit TLines(TTextOut& out) : out_(out), buffer_(kPieceBytes, '\0') {}
  ~TLines() { Flush(); }
  TLines(const TLines&) = delete;
  TLines& operator=(const TLines&) = delete;

  // Lays down a line of `pieces` (string views, or literals: their lengths are then known when
  // this is compiled, and their copies need no call) and its line feed.
  template <typename... TPieces>
  [[gnu::always_inline]] void Line(const TPieces&... pieces) {
    const size_t bytes = (std::string_view(pieces).size() + ... + 1);
    char* at = Room(bytes);
    ((at = Put(at, std::string_view(pieces))), ...);
    *at = '\n';
    used_ += bytes;
  }

 private:
  static constexpr size_t kPieceBytes = 1 << 17;

  // Where `bytes` more go: what was gathered is written first when they would not fit.
  [[gnu::always_inline]] char* Room(size_t bytes) {
    if (bytes > buffer_.size() - used_) MakeRoom(bytes);
    return buffer_.data() + used_;
  }

  void MakeRoom(size_t bytes) {
    Flush();
    if (bytes > buffer_.size()) buffer_.resize(bytes);  // a line longer than a piece
  }

  // Most pieces are short: copied as two words that may overlap, without a call.
  [[gnu::always_inline]] static char* Put(char* at, std::string_view piece) {
    const char* from = piece.data();
    const size_t n = piece.size();
    if (n >= 8 && n <= 16) {
      CopyTwo<8>(at, from, n);
    } else if (n > 16 && n <= 32) {
      CopyTwo<16>(at, from, n);
    } else {
      std::memcpy(at, from, n);
    }
    return at + n;
  }

  // Copies `n` bytes, TWord <= n <= 2 * TWord, as the first TWord and the last TWord of them.
  template <size_t TWord>
  [[gnu::always_inline]] static void CopyTwo(char* at, const char* from, size_t n) {
    char head[TWord];
    char tail[TWord];
    std::memcpy(head, from, TWord);
    std::memcpy(tail, from + n - TWord, TWord);
    std::memcpy(at, head, TWord);
    std::memcpy(at + n - TWord, tail, TWord);
  }

  void Flush() {
    if (used_ > 0) out_.Write(std::string_view(buffer_.data(), used_));
    used_ = 0;
  }

  TTextOut& out_;
  std::string buffer_;
  size_t used_ = 0;
};

void Heading(TLines& lines, std::string_view name, std::string_view help) {
  lines.Line("# HELP ", name, " ", help);
  lines.Line("# TYPE ", name, " gauge");
}

// Each host's label value, escaped once for the names that need it, all of them in one text;
// the others are the host's name itself, so that a large fleet keeps no second copy of its
// names.
class TLabels {
 public:
  explicit TLabels(const std::vector<THostStatus>& hosts) : hosts_(hosts), escaped_(hosts.size()) {
    std::string text;
    for (size_t i = 0; i < hosts.size(); ++i) {
      const std::string_view label = LabelText(hosts[i].FileHost, text);
      if (label.data() == hosts[i].FileHost.data()) continue;
      escaped_[i] = true;
      texts_ += label;
      ends_.emplace_back(i, texts_.size());
    }
  }
  [[gnu::always_inline]] std::string_view operator[](size_t i) const {
    return escaped_[i] ? Escaped(i) : std::string_view(hosts_[i].FileHost);
  }

 private:
  std::string_view Escaped(size_t i) const {
    const auto end = std::lower_bound(ends_.begin(), ends_.end(), std::pair<size_t, size_t>(i, 0));
    const size_t start = end == ends_.begin() ? 0 : std::prev(end)->second;
    return std::string_view(texts_).substr(start, end->second - start);
  }

  const std::vector<THostStatus>& hosts_;
  std::vector<bool> escaped_;
  std::vector<std::pair<size_t, size_t>> ends_;  // a host's index, where its label ends in texts_
  std::string texts_;
};

// "snake_case" of a state name: "clock_skew".
std::string StateLabel(THostState state) {
  std::string label(StateName(state));
  for (char& c : label) c = c == ' ' ? '_' : static_cast<char>(c - 'A' + 'a');
  return label;
}

std::string_view Flag(bool flag) { return flag ? "1" : "0"; }

// A service's state in the StateSet shape: one series per state the agent names, 1 for the
// one the newest report gave, 0 for the others; a state word of the manager's own is "other".
void WriteServiceStates(const TFleet& fleet, const TLabels& labels, TLines& lines) {
  if (!AnyWatchedServices(fleet)) return;
  static constexpr std::string_view kServiceStates[] = {"running", "stopped", "missing", "unknown",
                                                        "other"};
  Heading(lines, "vitalcaster_service_state",
          "1 for a watched service's state in the newest report, 0 for the other states.");
  std::string escaped;
  for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
    for (const TServiceReading& service : fleet.Hosts[i].Latest.Services) {
      const auto named =
          std::find(std::begin(kServiceStates), std::end(kServiceStates) - 1, service.State);
      const std::string_view name = LabelText(service.Name, escaped);
      for (const std::string_view state : kServiceStates) {
        const bool current =
            named != std::end(kServiceStates) - 1 ? state == *named : state == "other";
        lines.Line("vitalcaster_service_state{host=\"", labels[i], "\",service=\"", name,
                   "\",state=\"", state, "\"} ", Flag(current));
      }
    }
  }
}

// Every state for every host (a state set): a change of state changes values, not series,
// so alert rules' `for:` and changes() see one series per host and state.
void WriteHostStates(const TFleet& fleet, const TLabels& labels, TLines& lines) {
  Heading(lines, "vitalcaster_host_state", "1 for the state the host is in, 0 for the others.");
  // Each state's end of line, for the host in it and for the others.
  std::string in_state[std::size(kStates)];
  std::string other_state[std::size(kStates)];
  for (size_t s = 0; s < std::size(kStates); ++s) {
    other_state[s] = "\",state=\"" + StateLabel(kStates[s]) + "\"} 0";
    in_state[s] = other_state[s];
    in_state[s].back() = '1';
  }
  for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
    const std::string_view label = labels[i];
    for (size_t s = 0; s < std::size(kStates); ++s) {
      lines.Line("vitalcaster_host_state{host=\"", label,
                 fleet.Hosts[i].State == kStates[s] ? in_state[s] : other_state[s]);
    }
  }
}

void WriteHostMetrics(const TFleet& fleet, TLines& lines) {
  const TLabels labels(fleet.Hosts);
  const bool memory = AnyMemoryFigures(fleet);
  std::string value;
  for (const THostMetric& metric : kHostMetrics) {
    if (metric.Memory && !memory) continue;
    Heading(lines, metric.Name, metric.Help);
    const std::string series = std::string(metric.Name) + "{host=\"";
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      value.clear();
      if (!metric.Value(value, fleet.Hosts[i])) continue;  // no value: no series
      lines.Line(series, labels[i], "\"} ", value);
    }
  }
  WriteHostStates(fleet, labels, lines);
  WriteServiceStates(fleet, labels, lines);
  for (const TVolumeMetric& metric : kVolumeMetrics) {
    Heading(lines, metric.Name, metric.Help);
    const std::string series = std::string(metric.Name) + "{host=\"";
    for (size_t i = 0; i < fleet.Hosts.size(); ++i) {
      for (const TVolumeReading& volume : fleet.Hosts[i].Latest.Volumes) {
        value.clear();
        if (!metric.Value(value, volume)) continue;
        lines.Line(series, labels[i], "\",volume=\"", std::string_view(&volume.Letter, 1), "\"} ",
                   value);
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
    std::string text;
    AppendInteger(text, value);
    lines.Line(series, " ", text);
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
