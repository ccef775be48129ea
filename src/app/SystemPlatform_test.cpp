#include "app/SystemPlatform.h"

#include <gtest/gtest.h>

#include "addressing/DNS.h"
#include "metrics/CpuUsage.h"
#include "system/System.h"

namespace {

TEST(SystemPlatform, MadePlatformHasTakenTheStartUpSampleAndBoundTheResolver) {
  const TSystemPlatform system_platform(false);
  const TPlatform platform = system_platform.Services();
  // The start-up sample filled the sampler's table with the running processes, this one too.
  const TProcessUsages& usages = platform.CpuUsage.ProcessUsages();
  EXPECT_FALSE(usages.empty());
  EXPECT_TRUE(platform.Dns.Available());
  EXPECT_LT(platform.System.SinceStartup(), std::chrono::minutes(1));
  EXPECT_FALSE(platform.System.ModulePath().empty());
}

// A batch run's platform leaves the sample to the run, which takes it only for the CPU load.
TEST(SystemPlatform, ABatchRunsPlatformTakesNoStartUpSample) {
  const TSystemPlatform system_platform(true);
  EXPECT_TRUE(system_platform.Services().CpuUsage.ProcessUsages().empty());
}

}  // namespace
