#include "watch/ReportLine.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/DateTime.h"

namespace {

namespace od = simdjson::ondemand;

// Reads `count` decimal digits at `pos`, advancing it; -1 when they are not all digits.
int ReadDigits(std::string_view text, size_t& pos, size_t count) {
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

// Whether `text` has one of `choices` at `pos`, advancing past it (a loop: memchr's call
// costs more than these one to three comparisons).
bool Expect(std::string_view text, size_t& pos, std::string_view choices) {
  if (pos >= text.size()) return false;
  for (const char c : choices) {
    if (text[pos] == c) {
      ++pos;
      return true;
    }
  }
  return false;
}

// "12.35", "12,35", "-3", "7.": digits (at most 15), one decimal point or comma and no other
// character, as the number's digits divided by a power of ten. That single division of two
// exact doubles is correctly rounded, so the value is the one from_chars gives, without its
// cost; anything else is for from_chars.
std::optional<double> ShortDecimal(std::string_view text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = !text.empty() && text.front() == '-';
  uint64_t digits = 0;
  int count = 0;
  int decimals = -1;  // none before the point
  for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++count;
      if (decimals >= 0) ++decimals;
    } else if ((c == '.' || c == ',') && decimals < 0 && count > 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || count > 15) return std::nullopt;
  const double value = static_cast<double>(digits) / kPowersOfTen[std::max(decimals, 0)];
  return negative ? -value : value;
}

// The zone at `pos`: "Z" or "+hh:mm"/"-hh:mm"; its offset from UTC in minutes.
std::optional<int> ReadZone(std::string_view text, size_t pos) {
  if (pos + 1 == text.size() && (text[pos] == 'Z' || text[pos] == 'z')) return 0;
  if (pos + 6 != text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
  const int sign = text[pos] == '-' ? -1 : 1;
  ++pos;
  const int hours = ReadDigits(text, pos, 2);
  if (hours < 0 || hours > 23 || !Expect(text, pos, ":")) return std::nullopt;
  const int minutes = ReadDigits(text, pos, 2);
  if (minutes < 0 || minutes > 59) return std::nullopt;
  return sign * (hours * 60 + minutes);
}

// A load or a free share as the agent sends it: 0 to 100 (the agent clamps its load).
bool InPercentRange(double value) { return value >= 0 && value <= 100; }

// The value of a report member that must be a string, or nothing.
std::optional<std::string_view> StringValue(od::value value) {
  std::string_view text;
  if (value.get_string().get(text)) return std::nullopt;
  return text;
}

void ReadMemoryMember(std::string_view key, od::value value, TReport& report) {
  const auto text = StringValue(value);
  std::optional<double> share = text ? ParsePercentText(*text) : std::nullopt;
  if (share && !InPercentRange(*share)) share.reset();
  if (!share) {
    ++report.BadValues;
    return;
  }
  (key == "memUsed" ? report.MemUsed : report.SwapUsed) = static_cast<float>(*share);
}

// The name is kept as sent, cut to a bound; every sink escapes it.
void ReadServiceMember(std::string_view name, od::value value, TReport& report) {
  const auto text = StringValue(value);
  if (!text || text->empty()) {
    ++report.BadValues;
    return;
  }
  if (report.Services.size() >= kMaxServices) return;
  report.Services.push_back({std::string(name.substr(0, kMaxServiceNameBytes)),
                             std::string(text->substr(0, kMaxServiceStateBytes))});
}

void ReadReportMember(std::string_view key, od::value value, TReportFields fields, TReport& report,
                      std::vector<TVolumeReading>& volumes) {
  if (key == "cpuLoad") {
    const auto text = StringValue(value);
    report.CpuLoad = text ? ParsePercentText(*text) : std::nullopt;
    if (report.CpuLoad && !InPercentRange(*report.CpuLoad)) report.CpuLoad.reset();
    if (!report.CpuLoad) ++report.BadValues;
  } else if ((key == "memUsed" || key == "swapUsed") && fields == TReportFields::All) {
    ReadMemoryMember(key, value, report);
  } else if (key.size() > 4 && key.substr(0, 4) == "svc_" && fields == TReportFields::All) {
    ReadServiceMember(key.substr(4), value, report);
  } else if (key == "alert" && fields == TReportFields::All) {
    const auto text = StringValue(value);
    if (text) {
      report.Alert = std::string(*text);
    } else {
      ++report.BadValues;
    }
  } else if (key.size() == 5 && key.substr(0, 4) == "drv_" && key[4] >= 'A' && key[4] <= 'Z') {
    const auto text = StringValue(value);
    const auto volume = text ? ParseVolumeText(key[4], *text) : std::nullopt;
    if (volume) {
      volumes.push_back(*volume);
    } else {
      ++report.BadValues;
    }
  }
  // Other members are not the agent's: left alone.
}

// A member's key. One without an escape, nearly every key, is taken as it stands in the line
// (unescaping copies it); one with an escape, or a raw control character, is unescaped.
bool MemberKey(simdjson::simdjson_result<od::field>& field, std::string_view& key) {
  od::raw_json_string raw;
  if (field.key().get(raw)) return false;
  const char* start = raw.raw();
  const char* end = start;
  while (*end != '"' && *end != '\\' && static_cast<unsigned char>(*end) >= 0x20) ++end;
  if (*end == '"') {
    key = std::string_view(start, static_cast<size_t>(end - start));
    return true;
  }
  return !field.unescaped_key().get(key);
}

// Fills `report` from the "report" object; false when the JSON breaks off inside it.
bool ReadReportObject(od::value value, TReportFields fields, TReport& report,
                      std::vector<TVolumeReading>& volumes) {
  od::object object;
  if (value.get_object().get(object)) return false;
  for (auto field : object) {
    std::string_view key;
    if (!MemberKey(field, key)) return false;
    od::value member;
    if (field.value().get(member)) return false;
    ReadReportMember(key, member, fields, report, volumes);
  }
  return true;
}

}  // namespace

struct TReportParser::TImpl {
  od::parser Parser;
  std::string Buffer;  // the line, followed by the padding that simdjson reads past its end
  // A line's volumes gather here and are copied into the report at its end: a report that is
  // kept holds room for exactly its volumes.
  std::vector<TVolumeReading> Volumes;
};

TReportParser::TReportParser(TReportFields fields)
    : impl_(std::make_unique<TImpl>()), fields_(fields) {}
TReportParser::~TReportParser() = default;

namespace {

// What the top-level members of a line said, before the line is judged.
struct TLineMembers {
  explicit TLineMembers(std::vector<TVolumeReading>& volumes) : Volumes(volumes) {}

  std::optional<std::string_view> Time;
  std::optional<std::string_view> Host;  // kept only to judge the certificate's name
  bool HasHost = false;
  bool HasReport = false;
  std::vector<TVolumeReading>& Volumes;  // the parser's, cleared for the line
};

// Reads one top-level member into `report` and `seen`; false when the JSON breaks off.
bool ReadLineMember(std::string_view key, od::value value, TReportFields fields, TReport& report,
                    TLineMembers& seen) {
  const bool all = fields == TReportFields::All;
  if (key == "time") {
    seen.Time = StringValue(value);
  } else if (key == "received") {
    const auto text = StringValue(value);
    report.ReceivedMs = text ? ParseRfc3339Ms(*text) : std::nullopt;
  } else if (key == "form") {
    report.Rfc5424 = StringValue(value) == std::optional<std::string_view>("rfc5424");
  } else if (key == "tls_cn" && all) {
    // Present but no string: a certificate that names nobody.
    report.TlsName = std::string(StringValue(value).value_or(""));
  } else if (key == "host" && !all) {
    od::json_type type;
    if (value.type().get(type)) return false;
    seen.HasHost = type == od::json_type::string;
  } else if (key == "host") {
    seen.Host = StringValue(value);
    seen.HasHost = seen.Host.has_value();
  } else if (key == "report") {
    od::json_type type;
    if (value.type().get(type)) return false;
    if (type != od::json_type::object) return true;
    if (!ReadReportObject(value, fields, report, seen.Volumes)) return false;
    seen.HasReport = true;
  }
  return true;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

bool CertificateNamesHost(std::string_view common_name, std::string_view host) {
  if (EqualIgnoringAsciiCase(common_name, host)) return true;
  const size_t dot = common_name.find('.');
  return dot != std::string_view::npos && EqualIgnoringAsciiCase(common_name.substr(0, dot), host);
}

TLineVerdict TReportParser::Parse(std::string_view line, TReport& report) {
  std::vector<TVolumeReading> volumes = std::move(report.Volumes);  // keeps its room
  report = TReport{};
  volumes.clear();
  report.Volumes = std::move(volumes);
  // One object and nothing after it (on-demand parsing stops reading at the object's end).
  const size_t last = line.find_last_not_of(" \t\r");
  if (last == std::string_view::npos || line[last] != '}') return TLineVerdict::NotJson;
  std::string& buffer = impl_->Buffer;
  buffer.assign(line);
  buffer.resize(line.size() + simdjson::SIMDJSON_PADDING, '\0');
  od::document document;
  od::object object;
  if (impl_->Parser.iterate(buffer.data(), line.size(), buffer.size()).get(document) ||
      document.get_object().get(object)) {
    return TLineVerdict::NotJson;
  }
  impl_->Volumes.clear();
  TLineMembers seen(impl_->Volumes);
  for (auto field : object) {
    std::string_view key;
    od::value value;
    if (!MemberKey(field, key) || field.value().get(value) ||
        !ReadLineMember(key, value, fields_, report, seen)) {
      return TLineVerdict::NotJson;
    }
  }
  if (!seen.Time || !seen.HasHost || !seen.HasReport) return TLineVerdict::NotOurs;
  const std::optional<int64_t> time_ms = ParseRfc3339Ms(*seen.Time);
  if (!time_ms) return TLineVerdict::BadTime;
  report.TimeMs = *time_ms;
  report.TlsNamesHost =
      report.TlsName && seen.Host && CertificateNamesHost(*report.TlsName, *seen.Host);
  report.Volumes.assign(impl_->Volumes.begin(), impl_->Volumes.end());
  return TLineVerdict::Report;
}

namespace {

// How a receiver lays out a line: syslog-ng compact, rsyslog with a space after "{", ":" and
// ",". The line's first two bytes tell which.
struct TLineForm {
  std::string_view Opening;  // "{", "{ "
  std::string_view Separator;
  std::string_view TimeKey;
  std::string_view ReceivedKey;  // up to the value's opening quote
};

constexpr TLineForm kCompactForm = {"{", ",", "\"time\":\"", "\"received\":\""};
constexpr TLineForm kRsyslogForm = {"{ ", ", ", "\"time\": \"", "\"received\": \""};

// Where the value of a top-level "received" starts. Both receivers write it right after
// "time": looked for there first. Elsewhere, only right after the opening or a member's
// separator: inside a string a quote is escaped, so there it never follows them.
size_t ReceivedValueAt(std::string_view line) {
  const TLineForm& form = line.starts_with(kRsyslogForm.Opening) ? kRsyslogForm : kCompactForm;
  if (!line.starts_with(form.Opening)) return std::string_view::npos;
  const std::string_view after_time = line.substr(form.Opening.size());
  if (after_time.starts_with(form.TimeKey)) {
    const size_t quote = after_time.find('"', form.TimeKey.size());
    if (quote != std::string_view::npos &&
        after_time.substr(quote + 1).starts_with(form.Separator) &&
        after_time.substr(quote + 1 + form.Separator.size()).starts_with(form.ReceivedKey)) {
      return form.Opening.size() + quote + 1 + form.Separator.size() + form.ReceivedKey.size();
    }
  }
  for (size_t at = line.find(form.ReceivedKey); at != std::string_view::npos;
       at = line.find(form.ReceivedKey, at + 1)) {
    const std::string_view before = line.substr(0, at);
    if (before == form.Opening || before.ends_with(form.Separator)) {
      return at + form.ReceivedKey.size();
    }
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<int64_t> PeekReceivedMs(std::string_view line) {
  const size_t at = ReceivedValueAt(line);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = line.substr(at);
  const size_t end = rest.find('"');
  if (end == std::string_view::npos) return std::nullopt;
  return ParseRfc3339Ms(rest.substr(0, end));
}

namespace {

// Milliseconds from 1970 to the start of the day "YYYY-MM-DD" at `text`, or nothing for no
// such day. A file's lines mostly share their day: the last one asked for is kept.
std::optional<int64_t> DayStartMs(std::string_view text) {
  constexpr size_t kDateBytes = 10;
  thread_local char kept_date[kDateBytes + 1] = "1970-01-01";
  thread_local int64_t kept_ms = 0;
  if (std::memcmp(kept_date, text.data(), kDateBytes) == 0) return kept_ms;
  size_t pos = 0;
  TDateTime day;
  day.Year = ReadDigits(text, pos, 4);
  if (day.Year < 0 || !Expect(text, pos, "-")) return std::nullopt;
  day.Month = ReadDigits(text, pos, 2);
  if (!Expect(text, pos, "-")) return std::nullopt;
  day.Day = ReadDigits(text, pos, 2);
  if (pos != kDateBytes || !IsValidDateTime(day)) return std::nullopt;
  std::memcpy(kept_date, text.data(), kDateBytes);
  kept_ms = DateTimeToMilliseconds(day);
  return kept_ms;
}

}  // namespace

std::optional<int64_t> ParseRfc3339Ms(std::string_view text) {
  // "YYYY-MM-DDTHH:MM:SS" at fixed places, then a fraction or not, then the zone (at least "Z").
  constexpr size_t kDateTimeBytes = 19;
  if (text.size() <= kDateTimeBytes) return std::nullopt;
  const auto two = [text](size_t at) {
    const auto high = static_cast<unsigned>(text[at] - '0');
    const auto low = static_cast<unsigned>(text[at + 1] - '0');
    return high <= 9 && low <= 9 ? static_cast<int>(high * 10 + low) : -1;
  };
  const char between = text[10];
  if ((between != 'T' && between != 't' && between != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const std::optional<int64_t> day_ms = DayStartMs(text);
  const int hour = two(11);
  const int minute = two(14);
  int second = two(17);
  if (!day_ms || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) {
    return std::nullopt;
  }
  int millisecond = 0;
  size_t pos = kDateTimeBytes;
  if (text[pos] == '.') {
    ++pos;
    const size_t first = pos;
    int scale = 100;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      millisecond += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
    if (pos == first) return std::nullopt;
  }
  // RFC 3339 allows a leap second (:60); it counts as the last millisecond of :59.
  if (second == 60) {
    second = 59;
    millisecond = 999;
  }
  const std::optional<int> zone = ReadZone(text, pos);
  if (!zone) return std::nullopt;
  return *day_ms + ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond -
         int64_t{*zone} * 60'000;
}

std::optional<double> ParsePercentText(std::string_view text) {
  if (text.size() < 2 || text.back() != '%') return std::nullopt;
  // Digits first (after an optional "-"): from_chars would also take "inf" and "nan".
  const size_t first_digit = text[0] == '-' ? 1 : 0;
  if (first_digit >= text.size() - 1 || text[first_digit] < '0' || text[first_digit] > '9') {
    return std::nullopt;
  }
  if (const std::optional<double> value = ShortDecimal(text.substr(0, text.size() - 1))) {
    return value;
  }
  std::string number(text.substr(0, text.size() - 1));
  for (char& c : number) {
    if (c == ',') c = '.';
  }
  // from_chars takes no "+", no spaces, no "inf"/"nan" in fixed format: exactly the agent's form.
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                            std::chars_format::fixed);
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<TVolumeReading> ParseVolumeText(char letter, std::string_view text) {
  TVolumeReading volume;
  volume.Letter = letter;
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    const std::optional<double> share = ParsePercentText(text);
    if (!share || !InPercentRange(*share)) return std::nullopt;
    volume.FreePercent = *share;
    return volume;
  }
  const auto read = [](std::string_view digits, int64_t& value) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return !digits.empty() && digits[0] != '-' && error == std::errc() &&
           end == digits.data() + digits.size();
  };
  if (!read(text.substr(0, slash), volume.FreeGB) ||
      !read(text.substr(slash + 1), volume.TotalGB) || volume.FreeGB > volume.TotalGB) {
    return std::nullopt;
  }
  volume.InGigabytes = true;
  if (volume.TotalGB > 0) {
    volume.FreePercent =
        static_cast<double>(volume.FreeGB) / static_cast<double>(volume.TotalGB) * 100;
  }
  return volume;
}
