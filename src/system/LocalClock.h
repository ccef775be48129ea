#pragma once

#include <cstdint>

#include "core/DateTime.h"

// One reading of the local clock with the UTC offset in force at that instant, so the hour
// repeated at the end of daylight-saving time converts back to UTC correctly.
struct TClockReading {
  TDateTime LocalTime;
  int64_t UtcOffsetSeconds = 0;  // local time minus UTC, positive east of Greenwich
};

TClockReading ReadLocalClock();
