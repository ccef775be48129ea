#include "metrics/CpuUsage.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeProcessTimes.h"

namespace {

uint64_t Count(const TFileTime& time) { return FileTimeCount(time); }

class CpuUsageSampler : public ::testing::Test {
 protected:
  // System time moves by kernel + user; the processes' times by what each test adds.
  void AdvanceSystem(uint64_t kernel, uint64_t user) {
    Times.SystemKernel += kernel;
    Times.SystemUser += user;
  }
  // One process sampled at kernel time 100 of system time 1000; then both move on by a tenth
  // share: 100 of 1000.
  void SampleThenMove(uint32_t id) {
    AdvanceSystem(1000, 0);
    Times.Processes[id] = {100, 0};
    Sample();
    AdvanceSystem(1000, 0);
    Times.Processes[id].Kernel += 100;
  }
  double Sample() {
    const double total = Sampler.GetTotalCpuUsage();
    EXPECT_EQ(Times.OpenHandles, 0);
    return total;
  }

  TFakeProcessTimes Times;
  TCpuUsageSampler Sampler{Times};
};

TEST(FileTimeDelta, SubtractsModulo64BitsAndReadsSigned) {
  struct Case {
    uint64_t current, stored;
    int64_t expected;
  };
  const Case cases[] = {
      {5, 3, 2},
      {3, 5, -2},
      {0x100000000, 0xFFFFFFFF, 1},  // borrow across the two halves
      {0, UINT64_MAX, 1},            // the counter wrapped
      {UINT64_MAX, 0, -1},
      {0x8000000000000000, 0, INT64_MIN},
      {7, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.current) + " - " + std::to_string(c.stored));
    EXPECT_EQ(FileTimeDelta(FileTimeFromCount(c.current), FileTimeFromCount(c.stored)), c.expected);
  }
  const TFileTime halves{0x89ABCDEF, 0x01234567};
  EXPECT_EQ(FileTimeCount(halves), 0x0123456789ABCDEFu);
}

TEST_F(CpuUsageSampler, AfterTheStartUpSampleTheLoadCoversOnlyTheTimeSinceIt) {
  // Processes that worked hard before the program started: half the machine since boot.
  AdvanceSystem(10'000, 0);
  Times.Processes[4] = {5'000, 0};
  Sampler.TakeStartupSample();
  EXPECT_EQ(Sampler.ProcessUsages().size(), 1u);
  AdvanceSystem(1'000, 0);
  Times.Processes[4].Kernel += 100;
  EXPECT_DOUBLE_EQ(Sample(), 10);  // 100 of 1,000, not 5,100 of 11,000
}

TEST_F(CpuUsageSampler, StartUpSampleIsTheReferenceOfTheFirstCall) {
  AdvanceSystem(1000, 1000);
  Times.Processes[4] = {60, 40};
  Times.Processes[9] = {100, 100};
  // Whole lives against the whole time since boot: (100 + 200) / 2000.
  EXPECT_DOUBLE_EQ(Sample(), 15);
  AdvanceSystem(600, 400);
  Times.Processes[4].User += 100;
  Times.Processes[9].Kernel += 150;
  Times.Processes[9].User += 50;
  EXPECT_DOUBLE_EQ(Sample(), 30);  // (100 + 200) / 1000
}

TEST_F(CpuUsageSampler, SamplesEveryProcessInAscendingOrderAndKeepsTheirTimes) {
  AdvanceSystem(70, 30);
  Times.Processes[300] = {1, 2};
  Times.Processes[2] = {3, 4};
  Times.Processes[0xFFFFFFF0] = {5, 6};
  Sample();
  EXPECT_EQ(Times.OpenOrder, (std::vector<uint32_t>{2, 300, 0xFFFFFFF0}));
  const TProcessCpuUsage& usage = Sampler.ProcessUsages().at(300);
  EXPECT_EQ(Count(usage.LastSystemTimes.KernelTime), 70u);
  EXPECT_EQ(Count(usage.LastSystemTimes.UserTime), 30u);
  EXPECT_EQ(Count(usage.LastProcessTimes.KernelTime), 1u);
  EXPECT_EQ(Count(usage.LastProcessTimes.UserTime), 2u);
}

TEST_F(CpuUsageSampler, NewProcessIsMeasuredOverItsWholeLife) {
  AdvanceSystem(10000, 0);
  Times.Processes[1] = {0, 0};
  Sample();
  AdvanceSystem(1000, 0);
  Times.Processes[1].Kernel += 100;
  Times.Processes[2] = {220, 0};  // started since the previous call
  EXPECT_DOUBLE_EQ(Sample(), 100.0 / 1000 * 100 + 220.0 / 11000 * 100);
}

TEST_F(CpuUsageSampler, EndedProcessIsRemovedBeforeAnythingIsSampled) {
  AdvanceSystem(1000, 0);
  Times.Processes[1] = {10, 0};
  Times.Processes[5] = {10, 0};
  Sample();
  Times.Processes.erase(1);
  Times.OpenOrder.clear();
  AdvanceSystem(1000, 0);
  Times.Processes[5].Kernel += 50;
  EXPECT_DOUBLE_EQ(Sample(), 5);
  EXPECT_EQ(Times.OpenOrder, (std::vector<uint32_t>{5}));
  EXPECT_EQ(Sampler.ProcessUsages().count(1), 0u);
  EXPECT_EQ(Sampler.ProcessUsages().size(), 1u);
}

TEST_F(CpuUsageSampler, ReusedIdGivesANegativeShareThatCountsWithItsSign) {
  AdvanceSystem(1000, 1000);
  Times.Processes[3] = {400, 100};
  Times.Processes[8] = {0, 0};
  Sample();
  AdvanceSystem(500, 500);
  Times.Processes[3] = {50, 50};  // a younger process took over the id
  Times.Processes[8].User += 300;
  EXPECT_DOUBLE_EQ(Sample(), (100.0 - 500) / 1000 * 100 + 300.0 / 1000 * 100);
}

TEST_F(CpuUsageSampler, ProcessThatCannotBeOpenedCountsZeroAndKeepsItsRecord) {
  AdvanceSystem(1000, 0);
  Times.Processes[0] = {900, 0, false};  // like the idle process
  Times.Processes[6] = {100, 0};
  EXPECT_DOUBLE_EQ(Sample(), 10);
  AdvanceSystem(1000, 0);
  Times.Processes[0].Kernel += 900;
  EXPECT_DOUBLE_EQ(Sample(), 0);
  ASSERT_EQ(Sampler.ProcessUsages().count(0), 1u);
  const TProcessCpuUsage& usage = Sampler.ProcessUsages().at(0);
  EXPECT_EQ(Count(usage.LastSystemTimes.KernelTime), 0u);
  EXPECT_EQ(Count(usage.LastProcessTimes.KernelTime), 0u);
  Times.Processes.erase(0);
  Sample();
  EXPECT_EQ(Sampler.ProcessUsages().count(0), 0u);
}

TEST_F(CpuUsageSampler, FailingSystemTimesCountZeroAndStoreNothing) {
  SampleThenMove(2);
  Times.SystemTimesFail = true;
  EXPECT_DOUBLE_EQ(Sample(), 0);
  const TProcessCpuUsage& usage = Sampler.ProcessUsages().at(2);
  EXPECT_EQ(Count(usage.LastSystemTimes.KernelTime), 1000u);
  EXPECT_EQ(Count(usage.LastProcessTimes.KernelTime), 100u);
  Times.SystemTimesFail = false;
  EXPECT_DOUBLE_EQ(Sample(), 10);  // both spans from the last good sample
}

TEST_F(CpuUsageSampler, FailingProcessTimesCountZeroButReplaceTheSystemTimes) {
  SampleThenMove(2);
  Times.Processes[2].TimesFail = true;
  EXPECT_DOUBLE_EQ(Sample(), 0);
  const TProcessCpuUsage& usage = Sampler.ProcessUsages().at(2);
  EXPECT_EQ(Count(usage.LastSystemTimes.KernelTime), 2000u);
  EXPECT_EQ(Count(usage.LastProcessTimes.KernelTime), 100u);
  Times.Processes[2].TimesFail = false;
  AdvanceSystem(1000, 0);
  Times.Processes[2].Kernel += 100;
  // Process time over two periods against system time over the last one.
  EXPECT_DOUBLE_EQ(Sample(), 20);
}

TEST_F(CpuUsageSampler, FailingSnapshotGivesZeroAndTheNextCallStartsAfresh) {
  AdvanceSystem(1000, 0);
  Times.Processes[2] = {100, 0};
  Times.Processes[3] = {300, 0};
  Sample();
  AdvanceSystem(1000, 0);
  Times.SnapshotFails = true;
  EXPECT_DOUBLE_EQ(Sample(), 0);
  EXPECT_TRUE(Sampler.ProcessUsages().empty());
  Times.SnapshotFails = false;
  EXPECT_DOUBLE_EQ(Sample(), 400.0 / 2000 * 100);
}

TEST_F(CpuUsageSampler, CountersThatHaveNotMovedGiveZero) {
  AdvanceSystem(1000, 500);
  Times.Processes[2] = {100, 0};
  Sample();
  Times.Processes[2].Kernel += 100;  // the process moved, the system's counters did not
  EXPECT_DOUBLE_EQ(Sample(), 0);
  // Both pairs were replaced, so the process's last step is not counted again.
  AdvanceSystem(1000, 0);
  EXPECT_DOUBLE_EQ(Sample(), 0);
}

TEST_F(CpuUsageSampler, EmptyProcessListGivesZero) {
  AdvanceSystem(1000, 0);
  EXPECT_DOUBLE_EQ(Sample(), 0);
  EXPECT_TRUE(Sampler.ProcessUsages().empty());
}

}  // namespace
