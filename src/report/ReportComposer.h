#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/DateTime.h"
#include "core/Settings.h"
#include "core/VolumeUsage.h"
#include "metrics/MemoryUsage.h"
#include "metrics/ServiceState.h"

// Everything one report says, gathered by the report cycle.
struct TReportInput {
  TSettings ReportSettings;  // format and content flags; the server fields are not read
  long double CpuLoad = 0;   // percent; read when SendCpuPct is set
  TVolumeTable Volumes = EmptyVolumeTable();  // read when SendDiskStats or SendSpaceAlert is set
  std::optional<TMemoryUsage> Memory;         // read when SendMemPct is set; none: left out
  std::vector<TServiceState> Services;        // the watched services, in the settings' order
  TDateTime LocalTime;                        // the clock reading, local time
  int64_t UtcOffsetSeconds = 0;        // local time minus UTC at LocalTime; RFC 5424 form only
  std::string HostName;                // inserted unchanged: see HostNameField
  std::string DecimalSeparator = ".";  // the user's locale's, for the two-decimal numbers
};

// The computer's name as the HOSTNAME field takes it: a space or a control character would
// shift or split the fields after it, so each becomes "-".
std::string HostNameField(std::string_view computer_name);

// The CPU load as a report shows it: within 0 to 100. The per-process and the system counters
// are read at slightly different instants, so their sum can stray past either end.
double ReportedCpuLoad(double load);

// The datagram text of one report: RFC 5424, or RFC 3164 when BsdFormat is set. UTF-8, like
// every text in memory; the caller converts it for the wire. Has no other input than `input`
// and no failure.
std::string ComposeReport(const TReportInput& input);

// A watched service's name and state are cut to these many octets once escaped (a longer one
// keeps its beginning and ends in "~"), so that 16 of them fit in one report of at most
// kMaxReportOctets with every other element at its largest.
inline constexpr size_t kServiceNameOctets = 36;
inline constexpr size_t kServiceStateOctets = 16;
// What every receiver takes in one UDP datagram (RFC 5426 section 3.2).
inline constexpr size_t kMaxReportOctets = 2048;
