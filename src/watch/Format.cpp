#include "watch/Format.h"

#include <bit>
#include <charconv>
#include <cmath>

#include "core/DateTime.h"

namespace {

// Each text is put together in a small buffer of the caller's and appended in one piece: a row
// of `status` holds a dozen numbers, and each append of its own costs more than its digits.
// kIntegerChars: the most that WriteInteger writes (a sign, 19 digits).
constexpr size_t kIntegerChars = 20;

void AppendRange(std::string& out, const char* begin, const char* end) {
  out.append(begin, static_cast<size_t>(end - begin));
}

// Writes `n` in decimal at `at`, with a leading zero below 10 when `two_digits`; returns the end.
char* WriteInteger(char* at, int64_t n, bool two_digits = false) {
  if (two_digits && n >= 0 && n < 10) *at++ = '0';
  return std::to_chars(at, at + kIntegerChars, n).ptr;
}

// Up to three decimals of a number below 10^15, the texts of every report and metric, in
// integers: to_chars's fixed form is several times slower. The same digits: the exact binary
// value rounded to the nearest, ties to even. Writes at most kFewDecimalsChars at `at` and returns
// the end; nullptr, with nothing written, for any other case.
constexpr size_t kFewDecimalsChars = 1 + kIntegerChars + 1 + 3;  // "-", digits, ".", decimals
char* WriteFewDecimals(char* at, double value, int decimals) {
  static constexpr uint64_t kScale[] = {1, 10, 100, 1000};
  if (decimals < 0 || decimals > 3 || !(std::fabs(value) < 1e15)) return nullptr;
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
  }                                          // else below 2^-11 after scaling: rounds to zero
  if (value < 0 && units != 0) *at++ = '-';  // no "-0.00"
  // Two decimals, nearly every value, divide by a constant (a multiplication).
  const uint64_t whole = decimals == 2 ? units / 100 : units / kScale[decimals];
  at = WriteInteger(at, static_cast<int64_t>(whole));
  if (decimals == 0) return at;
  *at++ = '.';
  uint64_t rest = units - whole * kScale[decimals];
  for (int i = decimals - 1; i >= 0; --i, rest /= 10) at[i] = static_cast<char>('0' + rest % 10);
  return at + decimals;
}

// A duration for people (FormatAge) at `at`; returns the end. At most kAgeChars.
constexpr size_t kAgeChars = 2 * kIntegerChars + 2;
char* WriteAge(char* at, int64_t ms) {
  const int64_t s = std::max<int64_t>(ms, 0) / 1000;
  // The larger unit, then the next in two digits: "3m05s", "1h02m", "2d03h".
  const auto two_units = [&at](int64_t large, char large_unit, int64_t small, char small_unit) {
    at = WriteInteger(at, large);
    *at++ = large_unit;
    at = WriteInteger(at, small, true);
    *at++ = small_unit;
    return at;
  };
  if (s < 60) {
    at = WriteInteger(at, s);
    *at++ = 's';
    return at;
  }
  if (s < 3600) return two_units(s / 60, 'm', s % 60, 's');
  if (s < 86400) return two_units(s / 3600, 'h', s / 60 % 60, 'm');
  return two_units(s / 86400, 'd', s / 3600 % 24, 'h');
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  char few[kFewDecimalsChars];
  if (const char* end = WriteFewDecimals(few, value, decimals)) {
    AppendRange(out, few, end);
    return;
  }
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
  char text[kAgeChars];
  AppendRange(out, text, WriteAge(text, ms));
}

std::string FormatAge(int64_t ms) {
  std::string text;
  AppendAge(text, ms);
  return text;
}

namespace {

// Two decimals (AppendFixed's digits) and "%".
void AppendPercent(std::string& out, double value) {
  char text[kFewDecimalsChars + 1];
  if (char* end = WriteFewDecimals(text, value, 2)) {
    *end++ = '%';
    AppendRange(out, text, end);
    return;
  }
  AppendFixed(out, value, 2);
  out += '%';
}

}  // namespace

void AppendCpu(std::string& out, const std::optional<double>& load) {
  if (!load) {
    out += '-';
    return;
  }
  AppendPercent(out, *load);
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
  AppendPercent(out, *report.MemUsed);
  if (report.SwapUsed) {
    out += " swap ";
    AppendPercent(out, *report.SwapUsed);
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
  char text[2 + 2 * kIntegerChars + 4];
  text[0] = volume.Letter;
  text[1] = ' ';
  static_assert(sizeof text >= 2 + kFewDecimalsChars + 1);
  if (!volume.InGigabytes) {
    char* end = WriteFewDecimals(text + 2, volume.FreePercent, 2);
    if (end == nullptr) {
      out.append(text, 2);
      AppendPercent(out, volume.FreePercent);
      return;
    }
    *end++ = '%';
    AppendRange(out, text, end);
    return;
  }
  char* at = WriteInteger(text + 2, volume.FreeGB);
  *at++ = '/';
  at = WriteInteger(at, volume.TotalGB);
  AppendRange(out, text, at);
  out += " GB";
}

std::string VolumeText(const TVolumeReading& volume) {
  std::string text;
  AppendVolume(text, volume);
  return text;
}

void AppendClockOffset(std::string& out, int64_t offset_ms) {
  // Whole seconds toward zero: a clock 0.4 s behind shows as "+0s", not "-0s".
  char text[1 + kAgeChars];
  text[0] = offset_ms <= -1000 ? '-' : '+';
  AppendRange(out, text, WriteAge(text + 1, offset_ms < 0 ? -offset_ms : offset_ms));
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
