#include "core/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, MillisecondsRoundTripAcrossCalendarEdges) {
  const TDateTime cases[] = {
      {1970, 1, 1, 0, 0, 0, 0},   {1969, 12, 31, 23, 59, 59, 999},
      {2000, 2, 29, 12, 0, 0, 1}, {2026, 12, 31, 22, 30, 0, 0},
      {1, 1, 1, 0, 0, 0, 0},      {9999, 12, 31, 23, 59, 59, 999},
  };
  for (const TDateTime& t : cases) {
    SCOPED_TRACE(t.Year);
    EXPECT_EQ(MillisecondsToDateTime(DateTimeToMilliseconds(t)), t);
  }
  EXPECT_EQ(DateTimeToMilliseconds({1970, 1, 2, 0, 0, 0, 0}), 86'400'000);
  EXPECT_EQ(DateTimeToMilliseconds({1969, 12, 31, 23, 59, 59, 999}), -1);
}

TEST(DateTime, Validity) {
  EXPECT_TRUE(IsValidDateTime({2024, 2, 29, 23, 59, 59, 999}));
  EXPECT_FALSE(IsValidDateTime({2023, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({1900, 2, 29, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({0, 1, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2024, 13, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2024, 1, 32, 0, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2024, 1, 1, 24, 0, 0, 0}));
  EXPECT_FALSE(IsValidDateTime({2024, 1, 1, 0, 0, 0, 1000}));
}

}  // namespace
