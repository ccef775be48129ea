#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "system/LocalClock.h"

namespace {

class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string saved_;
};

// 2026-10-25 in Berlin: 03:00 CEST falls back to 02:00 CET, so 02:30 happens twice.
TEST(LocalClock, TheRepeatedHourKeepsTheOffsetOfItsInstant) {
  ZoneGuard zone("Europe/Berlin");
  struct Case {
    TDateTime utc;
    TDateTime local;
    int64_t offset;
  };
  const Case cases[] = {
      {{2026, 10, 25, 0, 30, 0, 250}, {2026, 10, 25, 2, 30, 0, 250}, 7200},
      {{2026, 10, 25, 1, 30, 0, 250}, {2026, 10, 25, 2, 30, 0, 250}, 3600},
      {{2026, 12, 14, 7, 28, 46, 123}, {2026, 12, 14, 8, 28, 46, 123}, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    const TClockReading reading = LocalClockAt(DateTimeToMilliseconds(c.utc));
    EXPECT_EQ(reading.LocalTime, c.local);
    EXPECT_EQ(reading.UtcOffsetSeconds, c.offset);
  }
}

}  // namespace
