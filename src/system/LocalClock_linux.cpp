#include <time.h>

#include "system/LocalClock.h"

TClockReading ReadLocalClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);  // tm_gmtoff is the offset in force at this instant
  TClockReading reading;
  reading.LocalTime = {local.tm_year + 1900,
                       local.tm_mon + 1,
                       local.tm_mday,
                       local.tm_hour,
                       local.tm_min,
                       local.tm_sec,
                       static_cast<int>(now.tv_nsec / 1'000'000)};
  reading.UtcOffsetSeconds = local.tm_gmtoff;
  return reading;
}
