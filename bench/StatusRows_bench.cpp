// What `status` spends on its rows alone, per host: the fleet is already in memory (as
// ReadFleet leaves it, in the order of attention), the text goes nowhere. The hosts are shaped as
// bench/watch_fleet writes them: both report forms, two volumes or one, a CPU load, a few alerts.
// The second argument is the budget of kept rows; 0 builds every row twice.
//
//   cmake --preset linux -DVC_BENCH=ON && cmake --build --preset linux --target StatusRows_bench
//   build/bench/StatusRows_bench
#include <benchmark/benchmark.h>

#include "SimulatedFleet.h"
#include "watch/StatusCommand.h"

namespace {

void BmStatusRows(benchmark::State& state) {
  const TFleet fleet = SimulatedFleet(static_cast<int>(state.range(0)), false);
  const auto budget = static_cast<size_t>(state.range(1));
  for (auto _ : state) {
    TNullOut out;
    WriteStatus(fleet, false, out, budget);
    benchmark::DoNotOptimize(out.Bytes);
  }
  state.counters["ns_per_host"] = benchmark::Counter(
      static_cast<double>(fleet.Hosts.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BmStatusRows)
    ->Args({100'000, static_cast<int64_t>(kKeptRowBytes)})
    ->Args({100'000, 0})
    ->Args({1'000'000, static_cast<int64_t>(kKeptRowBytes)})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
