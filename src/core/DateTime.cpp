#include "core/DateTime.h"

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (H. Hinnant's days_from_civil).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

bool IsValidDateTime(const TDateTime& v) {
  return v.Year >= 1 && v.Year <= 9999 && v.Month >= 1 && v.Month <= 12 && v.Day >= 1 &&
         v.Day <= DaysInMonth(v.Year, v.Month) && v.Hour >= 0 && v.Hour <= 23 && v.Minute >= 0 &&
         v.Minute <= 59 && v.Second >= 0 && v.Second <= 59 && v.Millisecond >= 0 &&
         v.Millisecond <= 999;
}

int64_t DateTimeToMilliseconds(const TDateTime& v) {
  const int64_t days = DaysFromCivil(v.Year, v.Month, v.Day);
  return days * kMsPerDay + ((v.Hour * 60LL + v.Minute) * 60 + v.Second) * 1000 + v.Millisecond;
}

TDateTime MillisecondsToDateTime(int64_t milliseconds) {
  // H. Hinnant's civil_from_days.
  const int64_t days = FloorDiv(milliseconds, kMsPerDay);
  int64_t rest = milliseconds - days * kMsPerDay;
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  TDateTime result;
  result.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  result.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  result.Year = static_cast<int>(yoe + era * 400 + (result.Month <= 2));
  result.Millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  result.Second = static_cast<int>(rest % 60);
  rest /= 60;
  result.Minute = static_cast<int>(rest % 60);
  result.Hour = static_cast<int>(rest / 60);
  return result;
}
