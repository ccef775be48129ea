// What `metrics` spends on its text alone, per host: the fleet is already in memory, the text
// goes nowhere (bench/watch.sh measures the whole command, reads and the file's write included).
//
//   cmake --preset linux -DVC_BENCH=ON && cmake --build --preset linux --target MetricsText_bench
//   build/bench/MetricsText_bench
#include <benchmark/benchmark.h>

#include "SimulatedFleet.h"
#include "watch/MetricsCommand.h"

namespace {

void BmMetricsText(benchmark::State& state) {
  const TFleet fleet = SimulatedFleet(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    TNullOut out;
    WriteMetrics(fleet, out);
    benchmark::DoNotOptimize(out.Bytes);
  }
  state.counters["ns_per_host"] = benchmark::Counter(
      static_cast<double>(fleet.Hosts.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BmMetricsText)->Args({100'000, 0})->Args({100'000, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
