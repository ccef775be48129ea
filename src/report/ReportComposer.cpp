#include "report/ReportComposer.h"

#include <algorithm>
#include <optional>

#include "core/DecimalText.h"
#include "report/ReportEscaping.h"

namespace {

constexpr const char* kAlertText = "Low disk space";
constexpr const char* kAliveText = " Host is alive";
constexpr const char* kAppName = "vitalcaster";

// The free share in percent, in extended precision, quotient first. A volume of 0 whole
// gigabytes has none: it raises no alert and has no percent entry.
std::optional<long double> FreeShare(const TVolumeUsage& volume) {
  if (volume.TotalGB <= 0) return std::nullopt;
  return static_cast<long double>(volume.FreeGB) / static_cast<long double>(volume.TotalGB) *
         100.0L;
}

std::string TwoDigits(int value) {
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

std::string ClockText(const TDateTime& t) {
  return TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second);
}

// RFC 3164 TIMESTAMP: local time, "Mmm dd hh:mm:ss" with the day zero-padded.
std::string BsdTimestamp(const TDateTime& t) {
  static constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::string(kMonths[(t.Month - 1) % 12]) + " " + TwoDigits(t.Day) + " " + ClockText(t);
}

// RFC 5424 TIMESTAMP (section 6.2.3): UTC with milliseconds and "Z".
std::string Rfc5424Timestamp(const TDateTime& local, int64_t utc_offset_seconds) {
  const TDateTime t =
      MillisecondsToDateTime(DateTimeToMilliseconds(local) - utc_offset_seconds * 1000);
  std::string year = std::to_string(t.Year);
  year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
  const std::string ms = {static_cast<char>('0' + t.Millisecond / 100),
                          static_cast<char>('0' + t.Millisecond / 10 % 10),
                          static_cast<char>('0' + t.Millisecond % 10)};
  return year + "-" + TwoDigits(t.Month) + "-" + TwoDigits(t.Day) + "T" + ClockText(t) + "." + ms +
         "Z";
}

// The pieces of content, before they are framed in one of the two forms.
struct TReportContent {
  std::string Cpu;
  std::string Volumes;
  std::string Memory;
  std::string Services;
  std::string Alert;
};

std::string CpuPiece(const TReportInput& input) {
  const std::string load = FormatTwoDecimals(input.CpuLoad, input.DecimalSeparator) + "%";
  if (input.ReportSettings.BsdFormat) return "\"cpuLoad\":\"" + load + "\"";
  return "[cpustats$123456 cpuLoad=\"" + load + "\"]";
}

std::string MemoryPiece(const TReportInput& input, const TMemoryUsage& memory) {
  const bool bsd = input.ReportSettings.BsdFormat;
  const auto entry = [&](const char* name, long double share) {
    const std::string value = FormatTwoDecimals(share, input.DecimalSeparator) + "%";
    return bsd ? "\"" + std::string(name) + "\":\"" + value + "\""
               : " " + std::string(name) + "=\"" + value + "\"";
  };
  std::string piece = bsd ? "" : "[memstats$123456";
  piece += entry("memUsed", memory.PhysicalPct);
  if (memory.SwapPct) piece += (bsd ? "," : "") + entry("swapUsed", *memory.SwapPct);
  return bsd ? piece : piece + "]";
}

// svc="NAME:STATE" each, or "svc_NAME":"STATE" members; the name is the settings' text.
std::string ServicesPiece(const TReportInput& input) {
  const bool bsd = input.ReportSettings.BsdFormat;
  std::string piece = bsd ? "" : "[svcstats$123456";
  for (const TServiceState& service : input.Services) {
    const auto escaped = [bsd](std::string_view text, size_t limit) {
      return ShortenedEscaped(bsd ? JsonEscaped(text) : SdParamEscaped(text), limit);
    };
    const std::string name = escaped(service.Name, kServiceNameOctets);
    const std::string state = escaped(service.State, kServiceStateOctets);
    if (bsd) {
      if (!piece.empty()) piece += ",";
      piece += "\"svc_" + name + "\":\"" + state + "\"";
    } else {
      piece += " svc=\"" + name + ":" + state + "\"";
    }
  }
  return bsd ? piece : piece + "]";
}

// The entry's value: "45.00%" or "120/931"; none when a percent entry has no share.
std::optional<std::string> VolumeValue(const TReportInput& input, const TVolumeUsage& volume) {
  if (!input.ReportSettings.SendDiskPct) {
    return std::to_string(volume.FreeGB) + "/" + std::to_string(volume.TotalGB);
  }
  const std::optional<long double> share = FreeShare(volume);
  if (!share) return std::nullopt;
  return FormatTwoDecimals(*share, input.DecimalSeparator) + "%";
}

void AppendVolumeEntry(const TReportInput& input, const TVolumeUsage& volume, std::string& piece) {
  const std::optional<std::string> value = VolumeValue(input, volume);
  if (!value) return;
  if (input.ReportSettings.BsdFormat) {
    if (!piece.empty()) piece += ",";
    piece += "\"drv_" + std::string(1, volume.Letter) + "\":\"" + *value + "\"";
  } else {
    if (piece.empty()) piece = "[diskstats$123456";
    piece += " drv=\"" + std::string(1, volume.Letter) + ":" + *value + "\"";
  }
}

bool RaisesAlert(const TSettings& settings, const TVolumeUsage& volume) {
  const std::optional<long double> share = FreeShare(volume);
  return share && static_cast<long double>(settings.MinFreeSpacePct) > *share;
}

TReportContent GatherContent(const TReportInput& input) {
  const TSettings& settings = input.ReportSettings;
  TReportContent content;
  if (settings.SendCpuPct) content.Cpu = CpuPiece(input);
  if (settings.SendMemPct && input.Memory) content.Memory = MemoryPiece(input, *input.Memory);
  if (!input.Services.empty()) content.Services = ServicesPiece(input);
  if (settings.SendDiskStats || settings.SendSpaceAlert) {
    for (const TVolumeUsage& volume : input.Volumes) {
      if (!volume.Valid) continue;
      if (settings.SendDiskStats) AppendVolumeEntry(input, volume, content.Volumes);
      if (settings.SendSpaceAlert && content.Alert.empty() && RaisesAlert(settings, volume)) {
        content.Alert = kAlertText;
      }
    }
    if (!settings.BsdFormat && !content.Volumes.empty()) content.Volumes += "]";
  }
  return content;
}

std::string BsdReport(const TReportInput& input, const TReportContent& content,
                      const std::string& priority) {
  std::string datagram =
      priority + BsdTimestamp(input.LocalTime) + " " + input.HostName + " " + kAppName + ":";
  std::string body;
  for (const std::string& member :
       {content.Cpu, content.Volumes, content.Memory, content.Services,
        content.Alert.empty() ? std::string() : "\"alert\":\"" + content.Alert + "\""}) {
    if (member.empty()) continue;
    if (!body.empty()) body += ",";
    body += member;
  }
  return datagram + (body.empty() ? kAliveText : "{" + body + "}");
}

std::string Rfc5424Report(const TReportInput& input, const TReportContent& content,
                          const std::string& priority) {
  std::string structured_data = content.Volumes + content.Cpu + content.Memory + content.Services;
  if (structured_data.empty()) structured_data = "-";
  return priority + "1 " + Rfc5424Timestamp(input.LocalTime, input.UtcOffsetSeconds) + " " +
         input.HostName + " " + kAppName + " - - " + structured_data +
         (content.Alert.empty() ? kAliveText : " " + content.Alert);
}

}  // namespace

std::string ComposeReport(const TReportInput& input) {
  const TReportContent content = GatherContent(input);
  // Facility local4 (20) with severity alert (1) or informational (6): RFC 5424 section 6.2.1.
  const std::string priority = content.Alert.empty() ? "<166>" : "<161>";
  return input.ReportSettings.BsdFormat ? BsdReport(input, content, priority)
                                        : Rfc5424Report(input, content, priority);
}

std::string HostNameField(std::string_view computer_name) {
  std::string field(computer_name);
  for (char& c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) c = '-';
  }
  return field;
}

double ReportedCpuLoad(double load) { return std::clamp(load, 0.0, 100.0); }
