#include "watch/TrendBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "WatchLines.h"

namespace {

constexpr int64_t kHour = 3'600'000;

TEST(TrendBuilder, SlotsAndVolumeChange) {
  TTrendBuilder builder(0, 4 * kHour, 4);  // one slot an hour
  // Newest first, as ScanHost gives them.
  EXPECT_TRUE(builder.Add(Report(40, 30), 4 * kHour));  // the window's end: the last slot
  EXPECT_TRUE(builder.Add(Report(20, 35), 3 * kHour + 1));
  EXPECT_TRUE(builder.Add(Report(std::nullopt, 38), 2 * kHour));
  EXPECT_TRUE(builder.Add(Report(10, 40), 0));
  EXPECT_FALSE(builder.Add(Report(90, 50), -1));  // before the window: the end of reading
  const THostTrend trend = builder.Finish();
  EXPECT_EQ(trend.Reports, 4);
  ASSERT_EQ(trend.Cpu.size(), 4u);
  EXPECT_EQ(trend.Cpu[0], 10);
  EXPECT_TRUE(std::isnan(trend.Cpu[1]));
  EXPECT_TRUE(std::isnan(trend.Cpu[2]));  // that report had no load
  EXPECT_EQ(trend.Cpu[3], 30);            // the mean of 40 and 20
  ASSERT_EQ(trend.Volumes.size(), 1u);
  EXPECT_EQ(trend.Volumes[0].OldestPercent, 40);
  EXPECT_EQ(trend.Volumes[0].NewestPercent, 30);
}

}  // namespace
