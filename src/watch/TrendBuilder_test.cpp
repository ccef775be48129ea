#include "watch/TrendBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "WatchLines.h"

namespace {

constexpr int64_t kHour = 3'600'000;

TEST(TrendBuilder, EachSlotIsDrawnByItsNewestLoad) {
  TTrendBuilder builder(0, 4 * kHour, 4);  // one slot an hour
  EXPECT_FALSE(builder.SkipFromMs());
  // Newest first, as ScanHost gives them.
  EXPECT_TRUE(builder.Add(Report(40, 30), 4 * kHour));  // the window's end: the last slot
  EXPECT_EQ(builder.SkipFromMs(), 3 * kHour);
  EXPECT_TRUE(builder.Add(Report(20, 35), 3 * kHour + 1));  // an older load in a drawn slot
  EXPECT_TRUE(builder.Add(Report(std::nullopt, 38), 2 * kHour + 5));
  EXPECT_FALSE(builder.SkipFromMs());  // a slot without its point yet: read on
  EXPECT_TRUE(builder.Add(Report(25, 39), 2 * kHour));
  EXPECT_EQ(builder.SkipFromMs(), 2 * kHour);
  EXPECT_TRUE(builder.Add(Report(10, 40), 0));
  EXPECT_FALSE(builder.Add(Report(90, 50), -1));  // before the window: the end of reading
  const THostTrend trend = builder.Finish();
  ASSERT_EQ(trend.Cpu.size(), 4u);
  EXPECT_EQ(trend.Cpu[0], 10);
  EXPECT_TRUE(std::isnan(trend.Cpu[1]));
  EXPECT_EQ(trend.Cpu[2], 25);  // the newest report of the slot with a load
  EXPECT_EQ(trend.Cpu[3], 40);  // the newest, not the mean of 40 and 20
  ASSERT_EQ(trend.Volumes.size(), 1u);
  EXPECT_EQ(trend.Volumes[0].OldestPercent, 40);
  EXPECT_EQ(trend.Volumes[0].NewestPercent, 30);
}

// SkipFromMs is the first millisecond of the slot: a line passed over on its strength would
// have fallen in the same, drawn slot, and the millisecond before it falls in an older one.
TEST(TrendBuilder, SkipFromIsTheStartOfTheDrawnSlot) {
  struct TWindow {
    int64_t Start;
    int64_t End;
    int Slots;
  };
  for (const TWindow window : {TWindow{0, 10, 3}, TWindow{1000, 1097, 96}, TWindow{-7, 5, 5},
                               TWindow{0, 24 * kHour, 96}}) {
    const int64_t step = std::max<int64_t>((window.End - window.Start) / 500, 1);
    for (int64_t at = window.Start; at < window.End; at += step) {
      TTrendBuilder builder(window.Start, window.End, window.Slots);
      ASSERT_TRUE(builder.Add(Report(1, 1), at));
      const std::optional<int64_t> from = builder.SkipFromMs();
      ASSERT_TRUE(from);
      EXPECT_LE(*from, at) << window.Start << " " << at;
      // The slot holds [from, at]; `from - 1`, inside the window, lies in an older slot.
      TTrendBuilder same(window.Start, window.End, window.Slots);
      ASSERT_TRUE(same.Add(Report(1, 1), *from));
      EXPECT_EQ(same.SkipFromMs(), from) << window.Start << " " << at;
      if (*from > window.Start) {
        TTrendBuilder older(window.Start, window.End, window.Slots);
        ASSERT_TRUE(older.Add(Report(1, 1), *from - 1));
        EXPECT_LT(older.SkipFromMs(), from) << window.Start << " " << at;
      }
    }
  }
}

}  // namespace
