#include <windows.h>

#include "system/LocalClock.h"

namespace {

int64_t FileTimeMilliseconds(const SYSTEMTIME& time) {
  FILETIME file_time{};
  SystemTimeToFileTime(&time, &file_time);
  ULARGE_INTEGER value{};
  value.LowPart = file_time.dwLowDateTime;
  value.HighPart = file_time.dwHighDateTime;
  return static_cast<int64_t>(value.QuadPart / 10'000);
}

}  // namespace

TClockReading ReadLocalClock() {
  // Read UTC once and convert it with the zone's rules for that instant: the offset is then
  // the one in force, even in the hour that daylight-saving time repeats.
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  TClockReading reading;
  reading.LocalTime = {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                       local.wMinute, local.wSecond, local.wMilliseconds};
  reading.UtcOffsetSeconds = (FileTimeMilliseconds(local) - FileTimeMilliseconds(utc)) / 1000;
  return reading;
}
