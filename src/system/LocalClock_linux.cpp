#include <time.h>

#include "system/LocalClock.h"

TClockReading LocalClockAt(int64_t utc_milliseconds) {
  const time_t seconds = static_cast<time_t>(utc_milliseconds / 1000);
  tm local{};
  localtime_r(&seconds, &local);  // tm_gmtoff is the offset in force at this instant
  TClockReading reading;
  reading.LocalTime = {local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       static_cast<int>(utc_milliseconds % 1000)};
  reading.UtcOffsetSeconds = local.tm_gmtoff;
  return reading;
}
