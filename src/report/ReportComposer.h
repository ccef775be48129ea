#pragma once

#include <cstdint>
#include <string>

#include "core/DateTime.h"
#include "core/Settings.h"
#include "core/VolumeUsage.h"

// Everything one report says, gathered by the report cycle.
struct TReportInput {
  TSettings ReportSettings;  // format and content flags; the server fields are not read
  long double CpuLoad = 0;   // percent; read when SendCpuPct is set
  TVolumeTable Volumes = EmptyVolumeTable();  // read when SendDiskStats or SendSpaceAlert is set
  TDateTime LocalTime;                        // the clock reading, local time
  int64_t UtcOffsetSeconds = 0;  // local time minus UTC at LocalTime; RFC 5424 form only
  std::string HostName;          // inserted unchanged
};

// The datagram text of one report: RFC 5424, or RFC 3164 when BsdFormat is set. UTF-8, like
// every text in memory; the caller converts it for the wire. Reads the process-wide decimal
// separator; has no other input and no failure.
std::string ComposeReport(const TReportInput& input);
