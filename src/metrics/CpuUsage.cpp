#include "metrics/CpuUsage.h"

#include <algorithm>

int64_t FileTimeDelta(TFileTime current, TFileTime stored) {
  return static_cast<int64_t>(FileTimeCount(current) - FileTimeCount(stored));
}

std::vector<uint32_t> TCpuUsageSampler::GetProcessIdList() {
  std::vector<uint32_t> ids;
  if (!times_.ListProcessIds(ids)) ids.clear();
  std::sort(ids.begin(), ids.end());
  return ids;
}

void TCpuUsageSampler::RemoveEndedProcesses(const std::vector<uint32_t>& ids) {
  std::vector<uint32_t> keys;
  keys.reserve(usages_.size());
  for (const auto& entry : usages_) keys.push_back(entry.first);
  for (uint32_t key : keys) {
    if (!std::binary_search(ids.begin(), ids.end(), key)) usages_.erase(key);
  }
}

double TCpuUsageSampler::GetProcessCpuUsage(uint32_t id) {
  // The record comes first: a process that cannot be opened still keeps one.
  TProcessCpuUsage& usage = usages_[id];
  const std::unique_ptr<TOpenedProcess> process = times_.OpenProcess(id);
  if (!process) return 0;

  TSystemTimesRec system;
  if (!times_.GetSystemTimes(system)) return 0;
  const int64_t system_kernel = FileTimeDelta(system.KernelTime, usage.LastSystemTimes.KernelTime);
  const int64_t system_user = FileTimeDelta(system.UserTime, usage.LastSystemTimes.UserTime);
  usage.LastSystemTimes = system;

  // When this fails the system times stay replaced: the next share then sets process time over
  // a longer span against system time over a shorter one.
  TProcessTimesRec times;
  if (!process->GetProcessTimes(times)) return 0;
  const int64_t process_kernel = FileTimeDelta(times.KernelTime, usage.LastProcessTimes.KernelTime);
  const int64_t process_user = FileTimeDelta(times.UserTime, usage.LastProcessTimes.UserTime);
  usage.LastProcessTimes = times;

  // Sums wrap like the deltas themselves; only a positive span of system time can divide.
  const auto system_delta = static_cast<int64_t>(static_cast<uint64_t>(system_kernel) +
                                                 static_cast<uint64_t>(system_user));
  if (system_delta <= 0) return 0;
  const auto process_delta = static_cast<int64_t>(static_cast<uint64_t>(process_kernel) +
                                                  static_cast<uint64_t>(process_user));
  return static_cast<double>(process_delta) / static_cast<double>(system_delta) * 100;
}

double TCpuUsageSampler::GetTotalCpuUsage() {
  const std::vector<uint32_t> ids = GetProcessIdList();
  // Ended processes go before anything is sampled.
  RemoveEndedProcesses(ids);
  double total = 0;
  for (uint32_t id : ids) total += GetProcessCpuUsage(id);
  return total;
}
