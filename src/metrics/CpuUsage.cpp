#include "metrics/CpuUsage.h"

#include <algorithm>
#include <memory>

int64_t FileTimeDelta(TFileTime current, TFileTime stored) {
  return static_cast<int64_t>(FileTimeCount(current) - FileTimeCount(stored));
}

std::vector<uint32_t> TCpuUsageSampler::GetProcessIdList() {
  std::vector<uint32_t> ids;
  if (!Times.ListProcessIds(ids)) ids.clear();
  std::sort(ids.begin(), ids.end());
  return ids;
}

void TCpuUsageSampler::RemoveEndedProcesses(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> keys;
  keys.reserve(Usages.size());
  for (const auto& entry : Usages) keys.push_back(entry.first);
  for (uint32_t key : keys) {
    if (!std::binary_search(ids.begin(), ids.end(), key)) Usages.erase(key);
  }
}

double TCpuUsageSampler::GetProcessCpuUsage(uint32_t id) {
  // The record comes first: a process that cannot be opened still keeps one.
  TProcessCpuUsage& usage = Usages[id];
  const std::unique_ptr<TOpenedProcess> process = Times.OpenProcess(id);
  if (!process) return 0;

  TSystemTimesRec system;
  if (!Times.GetSystemTimes(system)) return 0;
  const int64_t systemKernel = FileTimeDelta(system.KernelTime, usage.LastSystemTimes.KernelTime);
  const int64_t systemUser = FileTimeDelta(system.UserTime, usage.LastSystemTimes.UserTime);
  usage.LastSystemTimes = system;

  // When this fails the system times stay replaced: the next share then sets process time over
  // a longer span against system time over a shorter one.
  TProcessTimesRec times;
  if (!process->GetProcessTimes(times)) return 0;
  const int64_t processKernel = FileTimeDelta(times.KernelTime, usage.LastProcessTimes.KernelTime);
  const int64_t processUser = FileTimeDelta(times.UserTime, usage.LastProcessTimes.UserTime);
  usage.LastProcessTimes = times;

  // Sums wrap like the deltas themselves; only a positive span of system time can divide.
  const auto systemDelta =
      static_cast<int64_t>(static_cast<uint64_t>(systemKernel) + static_cast<uint64_t>(systemUser));
  if (systemDelta <= 0) return 0;
  const auto processDelta = static_cast<int64_t>(static_cast<uint64_t>(processKernel) +
                                                 static_cast<uint64_t>(processUser));
  return static_cast<double>(processDelta) / static_cast<double>(systemDelta) * 100;
}

double TCpuUsageSampler::GetTotalCpuUsage() {
  const std::vector<uint32_t> ids = GetProcessIdList();
  // Ended processes go before anything is sampled.
  RemoveEndedProcesses(ids);
  double total = 0;
  for (uint32_t id : ids) total += GetProcessCpuUsage(id);
  return total;
}

namespace {

struct TSystemSampler {
  std::unique_ptr<IProcessTimes> Times = CreateSystemProcessTimes();
  TCpuUsageSampler Sampler{*Times};
};

std::unique_ptr<TSystemSampler> SystemSampler;

}  // namespace

double GetTotalCpuUsage() { return SystemSampler ? SystemSampler->Sampler.GetTotalCpuUsage() : 0; }

void StartCpuUsage() {
  SystemSampler = std::make_unique<TSystemSampler>();
  SystemSampler->Sampler.GetTotalCpuUsage();
}

void StopCpuUsage() { SystemSampler.reset(); }
