#include "watch/Format.h"

#include <charconv>
#include <cmath>

#include "core/DateTime.h"

std::string FormatFixed(double value, int decimals) {
  if (!std::isfinite(value)) return "NaN";
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "NaN";
  std::string result(text, end);
  // No "-0.00": a value that rounds to zero has no sign.
  if (result.front() == '-' && result.find_first_not_of("-0.") == std::string::npos) {
    result.erase(0, 1);
  }
  return result;
}

std::string FormatAge(int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  const auto two = [](int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  if (s < 60) return std::to_string(s) + "s";
  if (s < 3600) return std::to_string(s / 60) + "m" + two(s % 60) + "s";
  if (s < 86400) return std::to_string(s / 3600) + "h" + two(s / 60 % 60) + "m";
  return std::to_string(s / 86400) + "d" + two(s / 3600 % 24) + "h";
}

std::string CpuText(const std::optional<double>& load) {
  return load ? FormatFixed(*load, 2) + "%" : "-";
}

std::string MemoryText(const TReport& report) {
  if (!report.MemUsed) return "-";
  std::string text = FormatFixed(*report.MemUsed, 2) + "%";
  if (report.SwapUsed) text += " swap " + FormatFixed(*report.SwapUsed, 2) + "%";
  return text;
}

std::string ServicesDownText(const TReport& report) {
  std::string text;
  for (const TServiceReading& service : ServicesDown(report)) {
    text += (text.empty() ? "" : ", ") + service.Name + " " + service.State;
  }
  return text;
}

std::string VolumeText(const TVolumeReading& volume) {
  std::string text(1, volume.Letter);
  if (volume.InGigabytes) {
    return text + " " + std::to_string(volume.FreeGB) + "/" + std::to_string(volume.TotalGB) +
           " GB";
  }
  return text + " " + FormatFixed(volume.FreePercent, 2) + "%";
}

std::string ClockOffsetText(int64_t offset_ms) {
  // Whole seconds toward zero: a clock 0.4 s behind shows as "+0s", not "-0s".
  return (offset_ms <= -1000 ? "-" : "+") + FormatAge(offset_ms < 0 ? -offset_ms : offset_ms);
}

std::string UtcText(int64_t ms) {
  const TDateTime t = MillisecondsToDateTime(ms);
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(t.Year) + "-" + two(t.Month) + "-" + two(t.Day) + " " + two(t.Hour) + ":" +
         two(t.Minute) + " UTC";
}

std::string HostNote(const THostStatus& host) {
  if (host.State == THostState::Maintenance) {
    return "until " + UtcText(host.MaintenanceUntilMs) +
           (host.MaintenanceReason.empty() ? "" : ": " + host.MaintenanceReason);
  }
  std::string note = host.Latest.Alert.value_or("");
  const std::string down = ServicesDownText(host.Latest);
  if (!down.empty()) note += (note.empty() ? "" : "; ") + std::string("services: ") + down;
  if (host.State == THostState::Unverified && host.Latest.TlsName) {
    note += (note.empty() ? "" : "; ") + std::string("certificate: ") + *host.Latest.TlsName;
  }
  return note;
}

std::string RetiredSummary(const TFleet& fleet) {
  if (fleet.Retired == 0) return "";
  return "; " + std::to_string(fleet.Retired) + (fleet.Retired == 1 ? " host" : " hosts") +
         " retired (silent past --retire-after), not listed";
}
