#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "watch/Fleet.h"
#include "watch/ReportLine.h"

// Text shared by the commands. Numbers never go through the locale: a metrics file or a
// plugin's performance data is read by programs that expect a decimal point. Each text has an
// Append form that writes into a buffer the caller keeps, so that a command writing a line per
// host builds no string of its own for each.

// `value` with exactly `decimals` digits after a ".", e.g. FormatFixed(12.345, 2) == "12.35".
std::string FormatFixed(double value, int decimals);
void AppendFixed(std::string& out, double value, int decimals);

// A duration for people: "42s", "3m05s", "1h02m", "2d03h".
std::string FormatAge(int64_t ms);
void AppendAge(std::string& out, int64_t ms);

// "12.35%", or "-" when the report carried no load.
std::string CpuText(const std::optional<double>& load);
void AppendCpu(std::string& out, const std::optional<double>& load);

// "41.20%", "41.20% swap 3.00%", or "-" when the report carried no memory figures.
std::string MemoryText(const TReport& report);
void AppendMemory(std::string& out, const TReport& report);

// The watched services not running: "cron stopped, ssh missing" (the sender's text: a sink
// escapes it); empty when every one runs.
std::string ServicesDownText(const TReport& report);

// "C 45.00%" or "C 45/100 GB", as the volume was reported.
std::string VolumeText(const TVolumeReading& volume);
void AppendVolume(std::string& out, const TVolumeReading& volume);

// The sender's clock against the receiver's: "+2h00m", "-45s", "+0s".
std::string ClockOffsetText(int64_t offset_ms);
void AppendClockOffset(std::string& out, int64_t offset_ms);

// "2027-01-05 18:00 UTC".
std::string UtcText(int64_t ms);

// What a host's row says beside its values, as the sender wrote it (outside text: a sink
// escapes it): the alert, and for UNVERIFIED the name its certificate gave ("certificate:
// pc02.example.org"); for MAINTENANCE its end and reason ("until 2027-01-05 18:00 UTC: disk
// replaced", the administrator's text).
std::string HostNote(const THostStatus& host);

// "; 3 hosts retired (silent past --retire-after), not listed", or empty when none is.
std::string RetiredSummary(const TFleet& fleet);
