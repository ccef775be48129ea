// One sweep of every process's CPU times, as the number of processes grows: the sampler's
// GetTotalCpuUsage beside `ps -e -o pid=,time=`, python3-psutil (process_iter with cpu_times)
// and a bare loop that lists /proc and does openat/read/close on each /proc/<pid>/stat.
//
// Each iteration runs all four sweeps, in an order that changes from one iteration to the next,
// so that all four meet the same conditions on a machine that other work shares. Each is timed
// in processor time (user + system), whichever process spends it, and reported per process
// present: "<sweep>_us" counters, with "sampler_vs_bare" and "psutil_vs_sampler" the ratios.
// The iteration time is the sampler's.

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "Sleepers.h"
#include "ThreadTime.h"
#include "metrics/CpuUsage.h"

extern char** environ;

namespace {

TSleepers sleepers;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

// What any program that starts afresh must do at the least: three system calls per process.
void BareProcStatLoop() {
  DIR* proc = opendir("/proc");
  char buffer[1024];
  size_t bytes = 0;
  while (const dirent* entry = readdir(proc)) {
    if (!IsProcessName(entry->d_name)) continue;
    const std::string path = std::string(entry->d_name) + "/stat";
    const int fd = openat(dirfd(proc), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    bytes += count > 0 ? static_cast<size_t>(count) : 0;
    close(fd);
  }
  closedir(proc);
  benchmark::DoNotOptimize(bytes);
}

// The whole run of ps, its start included: that is what a sweep by ps costs. Negative when ps
// cannot be run.
double PsSweep() {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("ps"), const_cast<char*>("-e"), const_cast<char*>("-o"),
                  const_cast<char*>("pid=,time="), nullptr};
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  const bool ran = posix_spawnp(&pid, "ps", &actions, nullptr, argv, environ) == 0 &&
                   wait4(pid, &status, 0, &usage) == pid && status == 0;
  posix_spawn_file_actions_destroy(&actions);
  return ran ? Seconds(usage.ru_utime) + Seconds(usage.ru_stime) : -1;
}

// A python3 that sweeps once per line it reads and answers with the processor time the sweep
// took; its start-up is not timed, as it would not be in a monitoring agent written with psutil.
constexpr const char* kPsutilSweeper = R"(
import sys, time, psutil
for _ in sys.stdin:
    start = time.process_time()
    for p in psutil.process_iter():
        try:
            p.cpu_times()
        except psutil.Error:
            pass
    print(time.process_time() - start, flush=True)
)";

class TPsutilSweeper {
 public:
  TPsutilSweeper() {
    int to_python[2], from_python[2];
    if (pipe2(to_python, O_CLOEXEC) != 0) return;
    if (pipe2(from_python, O_CLOEXEC) != 0) {
      close(to_python[0]);
      close(to_python[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_python[0], 0);  // without close-on-exec
      dup2(from_python[1], 1);
      execl("/usr/bin/python3", "python3", "-c", kPsutilSweeper, nullptr);
      _exit(127);
    }
    close(to_python[0]);
    close(from_python[1]);
    to_python_ = to_python[1];
    from_python_ = from_python[0];
  }
  TPsutilSweeper(const TPsutilSweeper&) = delete;
  TPsutilSweeper& operator=(const TPsutilSweeper&) = delete;
  ~TPsutilSweeper() {
    if (to_python_ >= 0) close(to_python_);  // python3 sees the end of its input and ends
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (from_python_ >= 0) close(from_python_);
  }

  // Seconds of processor time of one sweep; negative when python3 or psutil fails.
  double Sweep() {
    char reply[64] = {};
    if (pid_ <= 0 || write(to_python_, "\n", 1) != 1 ||
        read(from_python_, reply, sizeof reply - 1) <= 0) {
      return -1;
    }
    return std::strtod(reply, nullptr);
  }

 private:
  pid_t pid_ = -1;
  int to_python_ = -1;
  int from_python_ = -1;
};

void BmProcessSweeps(benchmark::State& state) {
  sleepers.Resize(static_cast<size_t>(state.range(0)));
  const size_t processes = CountProcesses();
  const std::unique_ptr<TProcessTimes> times = MakeProcessTimes();
  TCpuUsageSampler sampler(*times);
  sampler.GetTotalCpuUsage();  // every process has its record, as after start-up
  TPsutilSweeper psutil;

  enum { kSampler, kBare, kPs, kPsutil, kSweeps };
  const char* names[kSweeps] = {"sampler_us", "bare_us", "ps_us", "psutil_us"};
  double totals[kSweeps] = {};
  size_t round = 0;
  // Every order in turn, so that each sweep follows each other one equally often (a fixed
  // rotation would always run one sweep right after the same other one).
  size_t order[kSweeps] = {kSampler, kBare, kPs, kPsutil};
  for (auto _ : state) {
    double spent[kSweeps] = {};
    for (size_t i = 0; i < kSweeps; ++i) {
      const size_t sweep = order[i];
      switch (sweep) {
        case kSampler:
          spent[sweep] =
              InThisThread([&] { benchmark::DoNotOptimize(sampler.GetTotalCpuUsage()); });
          break;
        case kBare:
          spent[sweep] = InThisThread(BareProcStatLoop);
          break;
        case kPs:
          spent[sweep] = PsSweep();
          break;
        case kPsutil:
          spent[sweep] = psutil.Sweep();
          break;
      }
    }
    ++round;
    std::next_permutation(std::begin(order), std::end(order));
    if (spent[kPs] < 0 || spent[kPsutil] < 0) {
      state.SkipWithError("ps or python3 with psutil could not be run");
      break;
    }
    for (size_t i = 0; i < kSweeps; ++i) totals[i] += spent[i];
    state.SetIterationTime(spent[kSampler]);
  }
  if (round == 0) return;
  const double per_process = 1e6 / static_cast<double>(round) / static_cast<double>(processes);
  for (size_t i = 0; i < kSweeps; ++i) state.counters[names[i]] = totals[i] * per_process;
  state.counters["processes"] = static_cast<double>(processes);
  state.counters["sampler_vs_bare"] = totals[kSampler] / totals[kBare];
  state.counters["psutil_vs_sampler"] = totals[kPsutil] / totals[kSampler];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Every round runs all four sweeps; 24 rounds go through every order once.
  const std::pair<int, int> runs[] = {{0, 48}, {500, 24}, {2000, 24}};
  for (const auto& [extra, rounds] : runs) {
    benchmark::RegisterBenchmark("ProcessSweeps", BmProcessSweeps)
        ->ArgName("extra")
        ->Arg(extra)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  sleepers.Resize(0);
  return 0;
}
