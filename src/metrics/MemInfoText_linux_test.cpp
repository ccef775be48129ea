#include "metrics/MemInfoText_linux.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "metrics/MemoryUsage.h"

namespace {

TEST(MemInfoText, ReadsTheFourLines) {
  struct TCase {
    const char* name;
    const char* text;
    bool parsed;
    TMemoryCounts counts;
  };
  const TCase cases[] = {
      {"a kernel's file",
       "MemTotal:       16314856 kB\nMemFree:          377052 kB\nMemAvailable:    9207432 kB\n"
       "SwapCached:        1024 kB\nSwapTotal:       2097148 kB\nSwapFree:        2000000 kB\n",
       true,
       {16314856ull * 1024, 9207432ull * 1024, 2097148ull * 1024, 2000000ull * 1024}},
      {"no swap lines", "MemTotal: 100 kB\nMemAvailable: 50 kB\n", true, {102400, 51200, 0, 0}},
      {"SwapCached is not SwapTotal",
       "MemTotal: 1 kB\nMemAvailable: 1 kB\nSwapCached: 9 kB\n",
       true,
       {1024, 1024, 0, 0}},
      {"no MemAvailable (before 3.14)", "MemTotal: 100 kB\nMemFree: 50 kB\n", false, {}},
      {"not a number", "MemTotal: lots kB\nMemAvailable: 1 kB\n", false, {}},
      {"too large to hold in bytes",
       "MemTotal: 18446744073709551615 kB\nMemAvailable: 1 kB\n",
       false,
       {}},
      {"empty", "", false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TMemoryCounts counts{7, 7, 7, 7};
    ASSERT_EQ(ParseMemInfo(c.text, counts), c.parsed);
    if (!c.parsed) continue;
    EXPECT_EQ(counts.PhysicalTotal, c.counts.PhysicalTotal);
    EXPECT_EQ(counts.PhysicalAvailable, c.counts.PhysicalAvailable);
    EXPECT_EQ(counts.SwapTotal, c.counts.SwapTotal);
    EXPECT_EQ(counts.SwapFree, c.counts.SwapFree);
  }
}

// The figures the agent reads against /proc/meminfo read here by other means. The totals do
// not move; what is available does, so the shares are compared within a few percent.
TEST(MemInfoText, TheAgentsFiguresAreThoseOfProcMeminfo) {
  std::ifstream file("/proc/meminfo");
  ASSERT_TRUE(file.is_open());
  std::map<std::string, unsigned long long> kilobytes;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned long long value = 0;
    if (fields >> name >> value) kilobytes[name.substr(0, name.size() - 1)] = value;
  }
  const std::optional<TMemoryCounts> counts = MakeMemoryStatus()->ReadMemoryCounts();
  ASSERT_TRUE(counts.has_value());
  EXPECT_EQ(counts->PhysicalTotal, kilobytes["MemTotal"] * 1024);
  EXPECT_EQ(counts->SwapTotal, kilobytes["SwapTotal"] * 1024);
  const std::optional<TMemoryUsage> usage = MemoryUsageOf(*counts);
  ASSERT_TRUE(usage.has_value());
  const double total = static_cast<double>(kilobytes["MemTotal"]);
  const double used = 100.0 * (total - static_cast<double>(kilobytes["MemAvailable"])) / total;
  EXPECT_NEAR(static_cast<double>(usage->PhysicalPct), used, 5.0);
  EXPECT_EQ(usage->SwapPct.has_value(), kilobytes["SwapTotal"] > 0);
  if (usage->SwapPct) {
    const double swap = static_cast<double>(kilobytes["SwapTotal"]);
    EXPECT_NEAR(static_cast<double>(*usage->SwapPct),
                100.0 * (swap - static_cast<double>(kilobytes["SwapFree"])) / swap, 5.0);
  }
}

}  // namespace
