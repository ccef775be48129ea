#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "metrics/CpuUsage.h"

// The sampler on the real Windows services (under Wine in this project's tests).

namespace {

TEST(CpuUsageOnWindows, LoadIsPlausibleWhileThisThreadSpins) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const double capacity = 100.0 * system.dwNumberOfProcessors;
  const std::unique_ptr<IProcessTimes> real = CreateSystemProcessTimes();
  std::vector<uint32_t> ids;
  ASSERT_TRUE(real->ListProcessIds(ids));
  EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());

  TCpuUsageSampler sampler(*real);
  sampler.GetTotalCpuUsage();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  volatile unsigned spin = 0;
  while (std::chrono::steady_clock::now() < end) spin = spin + 1;
  const double load = sampler.GetTotalCpuUsage();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, capacity);
  // This process alone used a good part of one processor.
  EXPECT_GT(load, 100.0 / system.dwNumberOfProcessors / 4);
  EXPECT_EQ(sampler.ProcessUsages().count(GetCurrentProcessId()), 1u);
}

}  // namespace
