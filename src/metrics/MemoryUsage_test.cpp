#include "metrics/MemoryUsage.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryUsage, SharesOfTheCounts) {
  struct TCase {
    const char* name;
    TMemoryCounts counts;
    std::optional<TMemoryUsage> expected;
  };
  const TCase cases[] = {
      {"used share of each total", {1000, 250, 400, 300}, TMemoryUsage{75.0L, 25.0L}},
      {"no swap: no swap share", {1000, 1000, 0, 0}, TMemoryUsage{0.0L, std::nullopt}},
      {"available above total reads as none used", {1000, 1200, 10, 20}, TMemoryUsage{0, 0}},
      {"nothing available", {8, 0, 8, 0}, TMemoryUsage{100, 100}},
      {"no physical total: no figures", {0, 0, 100, 50}, std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MemoryUsageOf(c.counts), c.expected);
  }
}

// The platform's own figures: a physical total, and shares within 0..100.
TEST(MemoryUsage, ThePlatformGivesCounts) {
  const std::optional<TMemoryCounts> counts = MakeMemoryStatus()->ReadMemoryCounts();
  ASSERT_TRUE(counts.has_value());
  EXPECT_GT(counts->PhysicalTotal, 16u << 20);
  EXPECT_LE(counts->PhysicalAvailable, counts->PhysicalTotal);
  EXPECT_LE(counts->SwapFree, counts->SwapTotal);
}

}  // namespace
