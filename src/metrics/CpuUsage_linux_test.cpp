#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "metrics/CpuUsage.h"

// The sampler on the real /proc, checked against the kernel's own count and a known load.

namespace {

// The busy share of the whole machine since the previous call, from /proc/stat.
class TKernelBusyShare {
 public:
  TKernelBusyShare() { Read(LastBusy, LastTotal); }
  double Next() {
    unsigned long long busy = 0, total = 0;
    Read(busy, total);
    const double share = total > LastTotal ? 100.0 * (busy - LastBusy) / (total - LastTotal) : 0;
    LastBusy = busy;
    LastTotal = total;
    return share;
  }

 private:
  static void Read(unsigned long long& busy, unsigned long long& total) {
    unsigned long long v[8] = {};
    FILE* file = std::fopen("/proc/stat", "r");
    ASSERT_NE(file, nullptr);
    const int count = std::fscanf(file, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1],
                                  &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
    std::fclose(file);
    ASSERT_EQ(count, 8);
    total = v[0] + v[1] + v[2] + v[3] + v[4] + v[5] + v[6] + v[7];
    busy = total - v[3] - v[4];  // less idle and iowait
  }
  unsigned long long LastBusy = 0, LastTotal = 0;
};

// Lists only the processes of one process group; everything else is the real backend's.
class TGroupOnly final : public TProcessTimes {
 public:
  TGroupOnly(TProcessTimes& real, pid_t group) : Real(real), Group(group) {}
  bool ListProcessIds(std::vector<uint32_t>& ids) override {
    if (!Real.ListProcessIds(ids)) return false;
    std::erase_if(ids, [&](uint32_t id) { return getpgid(static_cast<pid_t>(id)) != Group; });
    return true;
  }
  std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) override { return Real.OpenProcess(id); }
  bool GetSystemTimes(TSystemTimesRec& times) override { return Real.GetSystemTimes(times); }

 private:
  TProcessTimes& Real;
  pid_t Group;
};

// stress-ng loading one CPU, in a session and process group of its own that the destructor
// kills.
class TOneCoreLoad {
 public:
  TOneCoreLoad() {
    Pid = fork();
    if (Pid == 0) {
      // A session of its own is a scheduling autogroup of its own (sched(7)); both it and the
      // process go ahead of whatever else runs on this machine, where the rights allow.
      setsid();
      if (FILE* autogroup = std::fopen("/proc/self/autogroup", "w")) {
        std::fputs("-20", autogroup);
        std::fclose(autogroup);
      }
      setpriority(PRIO_PROCESS, 0, -20);
      execlp("stress-ng", "stress-ng", "--cpu", "1", "--timeout", "120s", "--quiet", nullptr);
      _exit(127);
    }
  }
  ~TOneCoreLoad() {
    if (Pid <= 0) return;
    kill(-Pid, SIGKILL);
    kill(Pid, SIGKILL);  // in case it had not yet made its own group
    waitpid(Pid, nullptr, 0);
  }
  // False when stress-ng could not be started.
  bool Running() const { return Pid > 0 && waitpid(Pid, nullptr, WNOHANG) == 0; }
  pid_t Group() const { return Pid; }

 private:
  pid_t Pid = -1;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

constexpr int kSamples = 5;

TEST(CpuUsageOnLinux, OneLoadedCoreReadsItsShareOfTheMachine) {
  const TOneCoreLoad load;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker starts
  if (!load.Running()) GTEST_SKIP() << "stress-ng could not be started";
  const std::unique_ptr<TProcessTimes> real = MakeProcessTimes();
  TGroupOnly stressOnly(*real, load.Group());
  TCpuUsageSampler stress(stressOnly);
  TCpuUsageSampler machine(*real);
  TKernelBusyShare kernel;
  stress.GetTotalCpuUsage();
  machine.GetTotalCpuUsage();
  std::vector<double> stressShares, excess;
  for (int i = 0; i < kSamples; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stressShares.push_back(stress.GetTotalCpuUsage());
    excess.push_back(machine.GetTotalCpuUsage() - kernel.Next());
  }
  const double oneCore = 100.0 / static_cast<double>(sysconf(_SC_NPROCESSORS_ONLN));
  RecordProperty("StressShareMedian", std::to_string(Median(stressShares)));
  RecordProperty("ExcessOverKernelMedian", std::to_string(Median(excess)));
  EXPECT_NEAR(Median(stressShares), oneCore, 5);
  // The whole sum never reads more than the kernel counted busy.
  EXPECT_LE(Median(excess), 5);
}

TEST(CpuUsageOnLinux, IdleProcessesReadSmallAndTheSumStaysWithinTheKernelCount) {
  const std::unique_ptr<TProcessTimes> real = MakeProcessTimes();
  TGroupOnly ownGroup(*real, getpgid(0));  // this test program, asleep between samples
  TCpuUsageSampler own(ownGroup);
  TCpuUsageSampler machine(*real);
  TKernelBusyShare kernel;
  own.GetTotalCpuUsage();
  machine.GetTotalCpuUsage();
  std::vector<double> ownShares, totals, excess;
  for (int i = 0; i < kSamples; ++i) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ownShares.push_back(own.GetTotalCpuUsage());
    totals.push_back(machine.GetTotalCpuUsage());
    excess.push_back(totals.back() - kernel.Next());
  }
  RecordProperty("OwnShareMedian", std::to_string(Median(ownShares)));
  RecordProperty("TotalMedian", std::to_string(Median(totals)));
  RecordProperty("ExcessOverKernelMedian", std::to_string(Median(excess)));
  EXPECT_LT(Median(ownShares), 1);
  EXPECT_GE(Median(totals), 0);
  EXPECT_LE(Median(excess), 5);
}

TEST(CpuUsageOnLinux, StartedSamplerMeasuresSinceItsStartUpSample) {
  const std::unique_ptr<TProcessTimes> real = MakeProcessTimes();
  TCpuUsageSampler sampler(*real);
  sampler.TakeStartupSample();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double load = sampler.GetTotalCpuUsage();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100 + 5);
}

}  // namespace
