#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "metrics/CpuUsage.h"

// The sampler on the real Windows services (under Wine in this project's tests). Wine 8 answers
// GetProcessTimes for any process with the caller's own times, so a load measured while this
// process spins would count its spin once per process; the whole sum is therefore checked while
// this process sleeps, and the spin with a table of this process alone.

namespace {

// Lists this process only; everything else is the real backend's.
class TThisProcessOnly final : public TProcessTimes {
 public:
  explicit TThisProcessOnly(TProcessTimes& real) : Real(real) {}
  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    ids.assign(1, GetCurrentProcessId());
    return true;
  }
  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override { return Real.OpenProcess(id); }
  bool GetSystemTimes(TSystemTimesRec& times) override { return Real.GetSystemTimes(times); }

 private:
  TProcessTimes& Real;
};

double Processors() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

TEST(CpuUsageOnWindows, WholeLoadIsWithinTheMachinesCapacity) {
  const std::unique_ptr<TProcessTimes> real = MakeProcessTimes();
  std::vector<uint32_t> ids;
  ASSERT_TRUE(real->ListProcessIds(ids));
  EXPECT_NE(std::find(ids.begin(), ids.end(), GetCurrentProcessId()), ids.end());

  TCpuUsageSampler sampler(*real);
  sampler.GetTotalCpuUsage();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double load = sampler.GetTotalCpuUsage();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100 * Processors());
  EXPECT_EQ(sampler.ProcessUsages().count(GetCurrentProcessId()), 1u);
}

TEST(CpuUsageOnWindows, SpinningThreadReadsUpToOneProcessorsShare) {
  const std::unique_ptr<TProcessTimes> real = MakeProcessTimes();
  TThisProcessOnly own(*real);
  TCpuUsageSampler sampler(own);
  sampler.GetTotalCpuUsage();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  volatile unsigned spin = 0;
  while (std::chrono::steady_clock::now() < end) spin = spin + 1;
  const double share = sampler.GetTotalCpuUsage();
  const double oneProcessor = 100 / Processors();
  RecordProperty("Share", std::to_string(share));
  // Other work on the machine may take part of the processor from this thread.
  EXPECT_GT(share, oneProcessor / 4);
  EXPECT_LE(share, oneProcessor + 5);
}

}  // namespace
