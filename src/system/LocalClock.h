#pragma once

#include <cstdint>

#include "core/DateTime.h"

// One reading of the local clock with the UTC offset in force at that instant, so the hour
// repeated at the end of daylight-saving time converts back to UTC correctly.
struct TClockReading {
  TDateTime LocalTime;
  int64_t UtcOffsetSeconds = 0;  // local time minus UTC, positive east of Greenwich
};

// The local time and offset at an instant given as milliseconds since 1970-01-01 UTC.
TClockReading LocalClockAt(int64_t utc_milliseconds);

// The local time and offset now.
TClockReading LocalClockNow();

// The time now in UTC, offset 0: no time zone rules read (Linux reads them from /etc/localtime
// for the local time).
TClockReading UtcClockNow();
