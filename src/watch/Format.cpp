#include "watch/Format.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "core/DateTime.h"

namespace {

// Appends `n` in decimal, with a leading zero below 10 when `two_digits`.
void AppendInteger(std::string& out, int64_t n, bool two_digits = false) {
  char text[24];
  char* begin = text;
  if (two_digits && n >= 0 && n < 10) *begin++ = '0';
  const auto result = std::to_chars(begin, text + sizeof text, n);
  out.append(text, result.ptr);
}

}  // namespace

namespace {

// AppendFixed for up to three decimals of a number below 10^15, the texts of every report and
// metric, in integers: to_chars's fixed form is several times slower. The same digits: the
// exact binary value rounded to the nearest, ties to even. False for any other case.
bool AppendFewDecimals(std::string& out, double value, int decimals) {
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000};
  if (decimals < 0 || decimals > 3 || !(std::fabs(value) < 1e15)) return false;
  // |value| = mantissa / 2^shift exactly, from the double's bits (IEEE 754 binary64);
  // mantissa * 1000 < 2^63, and shift >= 3 below 10^15.
  const auto bits = std::bit_cast<uint64_t>(std::fabs(value));
  const auto biased_exponent = static_cast<int>(bits >> 52);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  int shift = 1074;  // a subnormal
  if (biased_exponent != 0) {
    mantissa |= uint64_t{1} << 52;
    shift = 1075 - biased_exponent;
  }
  uint64_t units = 0;  // |value| * 10^decimals, rounded
  if (shift < 64) {
    const uint64_t scaled = mantissa * kScale[decimals];
    units = scaled >> shift;
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && units % 2 == 1)) ++units;
  }                                         // else below 2^-11 after scaling: rounds to zero
  if (value < 0 && units != 0) out += '-';  // no "-0.00"
  // Two decimals, nearly every value, divide by a constant (a multiplication).
  const uint64_t whole = decimals == 2 ? units / 100 : units / kScale[decimals];
  AppendInteger(out, static_cast<int64_t>(whole));
  if (decimals == 0) return true;
  out += '.';
  char digits[3];
  uint64_t rest = units - whole * kScale[decimals];
  for (int i = decimals - 1; i >= 0; --i, rest /= 10)
    digits[i] = static_cast<char>('0' + rest % 10);
  out.append(digits, static_cast<size_t>(decimals));
  return true;
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  if (AppendFewDecimals(out, value, decimals)) return;
  char text[512];  // room for the largest double in full
  const auto [end, error] =
      std::isfinite(value)
          ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals)
          : std::to_chars_result{text, std::errc::value_too_large};
  if (error != std::errc()) {
    out += "NaN";
    return;
  }
  // No "-0.00": a value that rounds to zero has no sign.
  const bool zero = std::string_view(text, end).find_first_not_of("-0.") == std::string_view::npos;
  out.append(text[0] == '-' && zero ? text + 1 : text, end);
}

std::string FormatFixed(double value, int decimals) {
  std::string text;
  AppendFixed(text, value, decimals);
  return text;
}

void AppendAge(std::string& out, int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  // The larger unit, then the next in two digits: "3m05s", "1h02m", "2d03h".
  const auto two_units = [&out](int64_t large, char large_unit, int64_t small, char small_unit) {
    AppendInteger(out, large);
    out += large_unit;
    AppendInteger(out, small, true);
    out += small_unit;
  };
  if (s < 60) {
    AppendInteger(out, s);
    out += 's';
  } else if (s < 3600) {
    two_units(s / 60, 'm', s % 60, 's');
  } else if (s < 86400) {
    two_units(s / 3600, 'h', s / 60 % 60, 'm');
  } else {
    two_units(s / 86400, 'd', s / 3600 % 24, 'h');
  }
}

std::string FormatAge(int64_t ms) {
  std::string text;
  AppendAge(text, ms);
  return text;
}

void AppendCpu(std::string& out, const std::optional<double>& load) {
  if (!load) {
    out += '-';
    return;
  }
  AppendFixed(out, *load, 2);
  out += '%';
}

std::string CpuText(const std::optional<double>& load) {
  std::string text;
  AppendCpu(text, load);
  return text;
}

void AppendMemory(std::string& out, const TReport& report) {
  if (!report.MemUsed) {
    out += '-';
    return;
  }
  AppendFixed(out, *report.MemUsed, 2);
  out += '%';
  if (report.SwapUsed) {
    out += " swap ";
    AppendFixed(out, *report.SwapUsed, 2);
    out += '%';
  }
}

std::string MemoryText(const TReport& report) {
  std::string text;
  AppendMemory(text, report);
  return text;
}

std::string ServicesDownText(const TReport& report) {
  std::string text;
  for (const TServiceReading& service : ServicesDown(report)) {
    text += (text.empty() ? "" : ", ") + service.Name + " " + service.State;
  }
  return text;
}

void AppendVolume(std::string& out, const TVolumeReading& volume) {
  out += volume.Letter;
  out += ' ';
  if (volume.InGigabytes) {
    AppendInteger(out, volume.FreeGB);
    out += '/';
    AppendInteger(out, volume.TotalGB);
    out += " GB";
  } else {
    AppendFixed(out, volume.FreePercent, 2);
    out += '%';
  }
}

std::string VolumeText(const TVolumeReading& volume) {
  std::string text;
  AppendVolume(text, volume);
  return text;
}

void AppendClockOffset(std::string& out, int64_t offset_ms) {
  // Whole seconds toward zero: a clock 0.4 s behind shows as "+0s", not "-0s".
  out += offset_ms <= -1000 ? '-' : '+';
  AppendAge(out, offset_ms < 0 ? -offset_ms : offset_ms);
}

std::string ClockOffsetText(int64_t offset_ms) {
  std::string text;
  AppendClockOffset(text, offset_ms);
  return text;
}

std::string UtcText(int64_t ms) {
  const TDateTime t = MillisecondsToDateTime(ms);
  const auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return std::to_string(t.Year) + "-" + two(t.Month) + "-" + two(t.Day) + " " + two(t.Hour) + ":" +
         two(t.Minute) + " UTC";
}

std::string HostNote(const THostStatus& host) {
  if (host.Maintenance != nullptr) {
    const TMaintenanceEntry& entry = *host.Maintenance;
    return "until " + UtcText(entry.UntilMs) + (entry.Reason.empty() ? "" : ": " + entry.Reason);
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
