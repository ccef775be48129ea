#include "watch/TrendBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "RsyslogForm.h"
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

// A line that can give no point, and no volume to a slot without them, is passed over unparsed;
// but only within the window: an older one is parsed, and its parse ends the reading.
TEST(TrendBuilder, AddsNothingByTheLinesTextWithinTheWindow) {
  TTrendBuilder builder(10 * kHour, 20 * kHour, 10);                    // one slot an hour
  ASSERT_TRUE(builder.Add(Report(std::nullopt, 30), 12 * kHour + 50));  // slot 2 has its volumes
  const auto chop = [](std::string text) {  // as the reader hands lines: without their line feed
    text.pop_back();
    return text;
  };
  const auto line = [&](int64_t received_ms, std::string_view members) {
    return chop(ReceivedLine("pc01", received_ms, received_ms, members));
  };
  const struct {
    const char* Name;
    std::string Line;
    bool Nothing;
  } cases[] = {
      {"no load, no volume", line(15 * kHour, ""), true},
      {"an alert alone", line(15 * kHour, R"("alert":"Low disk space")"), true},
      {"in rsyslog's layout", RsyslogForm(line(15 * kHour, R"("memUsed":"40%")")), true},
      {"arrived at the window's start", line(10 * kHour, ""), true},
      {"a volume, in a slot with volumes", line(12 * kHour, R"("drv_D":"40%")"), true},
      {"a volume, in a slot without", line(15 * kHour, R"("drv_D":"40%")"), false},
      {"a volume after the window's end", line(21 * kHour, R"("drv_D":"40%")"), false},
      {"a load, in a slot with volumes", line(12 * kHour, R"("cpuLoad":"12%")"), false},
      {"a load in rsyslog's layout", RsyslogForm(line(15 * kHour, R"("cpuLoad":"12%")")), false},
      {"a load's key spelled with an escape", line(15 * kHour, R"("cpu\u004coad":"12%")"), false},
      {"the word at the line's very end", line(15 * kHour, "") + "cpuLoad", false},
      {"arrived before the window", line(10 * kHour - 1, ""), false},
      {"no arrival time", chop(ReportLine("pc01", 15 * kHour, "")), false},
      {"no line at all", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(builder.AddsNothing(c.Line), c.Nothing) << c.Name << ": " << c.Line;
  }
}

}  // namespace
