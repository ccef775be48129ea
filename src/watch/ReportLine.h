#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line that the shipped receiver configurations write (packaging/receivers): a JSON object
// with "time" (the sender's clock), "received" (the receiver's), "form", "host", "severity",
// "sd", "msg" and "report", the report's values by name; "tls_cn" when the report came over
// TLS with a client certificate. Both report forms (RFC 5424 and BSD) give the same "report"
// object. Lines filed by earlier configurations have no "received" and no "form".

// One volume's entry: "drv_C":"45.00%" (free share) or "drv_C":"45/100" (free and total GB).
struct TVolumeReading {
  char Letter = 'C';
  bool InGigabytes = false;
  double FreePercent = 0;  // given, or free/total*100 when TotalGB > 0
  int64_t FreeGB = 0;      // only when InGigabytes
  int64_t TotalGB = 0;

  // A volume under 1 GiB in GB form ("0/0") has no share.
  bool HasFreePercent() const { return !InGigabytes || TotalGB > 0; }
  bool operator==(const TVolumeReading&) const = default;
};

// A watched service's entry: "svc_cron":"running". Name and state are the sender's text.
struct TServiceReading {
  std::string Name;   // at most kMaxServiceNameBytes
  std::string State;  // "running", "stopped", "missing", "unknown" or the manager's own word

  bool Running() const { return State == "running"; }
  bool operator==(const TServiceReading&) const = default;
};

// What a report may hold of its services; more, or longer texts, are cut (the agent sends at
// most 16, each name at most 36 octets).
inline constexpr size_t kMaxServices = 16;
inline constexpr size_t kMaxServiceNameBytes = 64;
inline constexpr size_t kMaxServiceStateBytes = 16;

// What one report said. Members the sender left out stay empty: an alert-only report has no
// CPU load and no volumes, a "Host is alive"-only report has nothing but its time and host.
struct TReport {
  int64_t TimeMs = 0;  // the line's "time", milliseconds since 1970-01-01 UTC: the sender's clock
  std::optional<int64_t> ReceivedMs;      // "received": when the receiver got it, by its own clock
  std::optional<std::string> TlsName;     // "tls_cn": the client certificate's common name
  std::optional<double> CpuLoad;          // percent
  std::vector<TVolumeReading> Volumes;    // in the order of the line
  std::optional<std::string> Alert;       // "Low disk space"
  std::optional<float> MemUsed;           // "memUsed": physical memory in use, percent
  std::optional<float> SwapUsed;          // "swapUsed": swap (Windows: commit charge), percent
  std::vector<TServiceReading> Services;  // "svc_NAME", in the order of the line; none: empty
  int BadValues = 0;     // report members ours by name whose value could not be read (left out)
  bool Rfc5424 = false;  // "form":"rfc5424": "time" carries the sender's zone (BSD: local time)
  // The certificate vouches for the "host" the sender wrote (CertificateNamesHost); that name
  // itself is not kept, a fleet holds a report for each host.
  bool TlsNamesHost = false;
};

// Whether a client certificate's common name vouches for `host`: equal ignoring ASCII case, or
// its first DNS label is (a certificate for pc01.example.org vouches for PC01).
bool CertificateNamesHost(std::string_view common_name, std::string_view host);

enum class TLineVerdict {
  Report,   // a report: TReport filled
  NotJson,  // not a JSON object
  NotOurs,  // JSON, but no string "time" and "host" and no object "report"
  BadTime,  // ours, but "time" is not an RFC 3339 timestamp
};

// What a parser fills in: every member, or only what a trend draws (the times, the CPU load and
// the volumes; "host" is checked to be a string but not kept, "tls_cn" and "alert" are left
// out). Either way a line gets the same verdict.
enum class TReportFields { All, Trend };

// Parses lines with simdjson's on-demand parser; one parser is reused for every line (it keeps
// its buffers), so make one per thread and keep it.
class TReportParser {
 public:
  explicit TReportParser(TReportFields fields = TReportFields::All);
  ~TReportParser();
  TReportParser(const TReportParser&) = delete;
  TReportParser& operator=(const TReportParser&) = delete;

  // `line` without its line break. On anything but Report, `report` is unspecified.
  TLineVerdict Parse(std::string_view line, TReport& report);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
  TReportFields fields_;
};

// RFC 3339 date-time (section 5.6): "2026-12-14T07:28:46.123Z", "2026-12-14T08:28:46+01:00",
// any number of fraction digits (milliseconds kept), "t"/"z" and a space for "T" accepted.
std::optional<int64_t> ParseRfc3339Ms(std::string_view text);

// The "received" time of a line as the receiver configurations write it (a top-level member
// `"received":"..."` after "{" or ","), found without parsing the line; nothing when the line
// has none or it is no timestamp. Only a hint for passing over lines: a line that is used is
// parsed.
std::optional<int64_t> PeekReceivedMs(std::string_view line);

// A free share or CPU load as the agent writes it: "12.35%", or "12,35%" from a sender whose
// locale writes a decimal comma; an optional "-", digits, an optional fraction, then "%".
std::optional<double> ParsePercentText(std::string_view text);

// A volume entry's value: "45.00%" (0 to 100) or "45/100" (free and total whole GB, free not
// above total).
std::optional<TVolumeReading> ParseVolumeText(char letter, std::string_view text);
