#include "system/LocalClock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(LocalClock, LocalTimeMinusOffsetAndTheUtcReadingAreTheUtcClock) {
  for (const TClockReading reading : {LocalClockNow(), UtcClockNow()}) {
    const int64_t utc_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    const int64_t reading_utc_ms =
        DateTimeToMilliseconds(reading.LocalTime) - reading.UtcOffsetSeconds * 1000;
    EXPECT_NEAR(static_cast<double>(reading_utc_ms), static_cast<double>(utc_ms), 2000.0);
    EXPECT_TRUE(IsValidDateTime(reading.LocalTime));
  }
  EXPECT_EQ(UtcClockNow().UtcOffsetSeconds, 0);
}

}  // namespace
