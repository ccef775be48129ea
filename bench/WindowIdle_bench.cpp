// The settings window at rest: its timer calls the platform's CPU load sampler once a second for
// the caption. This times that call (GetTotalCpuUsage over the machine's own process services)
// in processor time, each a second after the one before as in the window, on a machine with a
// given number of processes (sleeping children are started up to that number).
//
// Counters: "tick_ms", the median processor time of one call; "core_pct", that time over the
// second between calls, as a share of one core; "processes", how many were running.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Sleepers.h"
#include "ThreadTime.h"
#include "metrics/CpuUsage.h"

namespace {

TSleepers sleepers;

void BmWindowTick(benchmark::State& state) {
  const auto wanted = static_cast<size_t>(state.range(0));
  const size_t running = CountProcesses() - sleepers.Count();
  sleepers.Resize(running < wanted ? wanted - running : 0);
  const std::unique_ptr<TProcessTimes> times = MakeProcessTimes();
  TCpuUsageSampler sampler(*times);
  sampler.TakeStartupSample();
  const size_t processes = CountProcesses();

  std::vector<double> ticks;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    next += std::chrono::seconds(1);
    std::this_thread::sleep_until(next);
    const double spent =
        InThisThread([&] { benchmark::DoNotOptimize(sampler.GetTotalCpuUsage()); });
    ticks.push_back(spent);
    state.SetIterationTime(spent);
  }
  if (ticks.empty()) return;
  std::sort(ticks.begin(), ticks.end());
  const double median = ticks[ticks.size() / 2];
  state.counters["tick_ms"] = median * 1e3;
  state.counters["core_pct"] = median / 1.0 * 100;
  state.counters["processes"] = static_cast<double>(processes);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("WindowTick", BmWindowTick)
      ->ArgName("processes")
      ->Arg(580)
      ->Iterations(20)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sleepers.Resize(0);
  return 0;
}
