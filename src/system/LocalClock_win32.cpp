#include <windows.h>

#include "system/LocalClock.h"

namespace {

// FILETIME counts 100 ns units since 1601-01-01; Unix time starts 11644473600 s later.
constexpr int64_t kUnixEpochAsFileTimeMs = 11'644'473'600'000;

int64_t FileTimeMilliseconds(const SYSTEMTIME& time) {
  FILETIME file_time{};
  SystemTimeToFileTime(&time, &file_time);
  ULARGE_INTEGER value{};
  value.LowPart = file_time.dwLowDateTime;
  value.HighPart = file_time.dwHighDateTime;
  return static_cast<int64_t>(value.QuadPart / 10'000);
}

}  // namespace

TClockReading LocalClockAt(int64_t utc_milliseconds) {
  ULARGE_INTEGER value{};
  value.QuadPart = static_cast<ULONGLONG>(utc_milliseconds + kUnixEpochAsFileTimeMs) * 10'000;
  const FILETIME file_time{value.LowPart, value.HighPart};
  SYSTEMTIME utc{};
  FileTimeToSystemTime(&file_time, &utc);
  // Converting from UTC with the zone's rules for that instant gives the offset in force, even
  // in the hour that the end of daylight-saving time repeats.
  SYSTEMTIME local = utc;
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  TClockReading reading;
  reading.LocalTime = {local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                       local.wMinute, local.wSecond, local.wMilliseconds};
  reading.UtcOffsetSeconds = (FileTimeMilliseconds(local) - FileTimeMilliseconds(utc)) / 1000;
  return reading;
}
