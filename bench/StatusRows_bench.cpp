// What `status` spends on its rows alone, per host: the fleet is already in memory (as
// ReadFleet leaves it, in the order of attention), the text goes nowhere. The hosts are shaped as
// bench/watch_fleet writes them: both report forms, two volumes or one, a CPU load, a few alerts.
// The second argument is the budget of kept rows; 0 builds every row twice.
//
//   cmake --preset linux -DVC_BENCH=ON && cmake --build --preset linux --target StatusRows_bench
//   build/bench/StatusRows_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "watch/StatusCommand.h"

namespace {

class TNullOut final : public TTextOut {
 public:
  void Write(std::string_view text) override { Bytes += text.size(); }
  size_t Bytes = 0;
};

TFleet SimulatedFleet(int hosts, bool memory) {
  TFleet fleet;
  fleet.Dir = "/var/log/vitalcaster";
  fleet.Hosts.resize(static_cast<size_t>(hosts));
  for (int i = 0; i < hosts; ++i) {
    THostStatus& host = fleet.Hosts[static_cast<size_t>(i)];
    char name[16];
    std::snprintf(name, sizeof name, "pc%05d", i);
    host.FileHost = name;
    host.HasReport = true;
    host.AgeMs = 1'000 + (i * 7919) % 59'000;
    host.State = i % 50 == 0 ? THostState::Silent : THostState::Ok;
    TReport& report = host.Latest;
    report.CpuLoad = (i * 37 % 10'000) / 100.0;
    if (i % 3 == 0) {
      report.Volumes = {{'C', true, 39, 93 + i % 100, 237}, {'D', true, 40, 744, 1862}};
    } else {
      report.Rfc5424 = true;
      report.TimeMs = 1'797'233'326'000;
      report.ReceivedMs = report.TimeMs + 40;
      report.Volumes = {{'C', false, (i * 13 % 10'000) / 100.0, 0, 0}, {'D', false, 40, 0, 0}};
    }
    if (i % 53 == 0) report.Alert = "Low disk space";
    if (memory) report.MemUsed = static_cast<float>(i % 100);
  }
  return fleet;
}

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
