#pragma once

#include <cstdint>
#include <string>

// The program's settings, passed by value into every operation that uses them. A
// value-initialised record has empty texts, clear flags and a threshold of 0.
struct TSettings {
  std::string SyslogServerIp;    // IPv4 literal, IPv6 literal (brackets optional) or host name
  std::string SyslogServerPort;  // as typed; read as integer text when sending, 514 when none
  bool BsdFormat = false;        // RFC 3164 instead of RFC 5424
  bool SendCpuPct = false;       // carry the CPU load
  bool SendDiskStats = false;    // carry one entry per valid volume
  bool SendDiskPct = false;      // entries as free percentage; clear: free/total whole GB
  bool SendSpaceAlert = false;   // raise "Low disk space" below the threshold
  int32_t MinFreeSpacePct = 0;   // the alert threshold in percent

  bool operator==(const TSettings&) const = default;
};
