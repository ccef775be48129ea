#pragma once

#include <cstdint>

// A calendar date and time to the millisecond, in whatever clock the caller means (local time
// for the report's clock reading and the INI date values).
struct TDateTime {
  int Year = 1970;
  int Month = 1;  // 1 to 12
  int Day = 1;    // 1 to the month's length
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Millisecond = 0;

  bool operator==(const TDateTime&) const = default;
};

// True when the fields name a real instant of the proleptic Gregorian calendar, years 1 to 9999.
bool IsValidDateTime(const TDateTime& value);

// Milliseconds since 1970-01-01 00:00:00.000 of the same clock, and back. The fields of the
// argument need not be valid; the arithmetic is that of the proleptic Gregorian calendar.
int64_t DateTimeToMilliseconds(const TDateTime& value);
TDateTime MillisecondsToDateTime(int64_t milliseconds);
