#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "metrics/ProcessTimes.h"

// The times seen at one process's previous sample. A new record is all zero, so a process's
// first sample measures its whole life against the whole time since the system started.
class TProcessCpuUsage {
 public:
  TSystemTimesRec LastSystemTimes;
  TProcessTimesRec LastProcessTimes;
};

// Process id -> that process's record; the table owns its records.
using TProcessUsages = std::unordered_map<uint32_t, TProcessCpuUsage>;

// current - stored, computed modulo 2^64 and read as signed, so a counter that went backwards
// (a process id taken over by a younger process) gives a negative delta.
int64_t FileTimeDelta(TFileTime current, TFileTime stored);

// The load as the sum of every process's share of all processor time since that process's own
// previous sample. The program has one (the platform's), shared by the start-up, the window's
// timer and every report: each call advances it. Main thread only; calls must not overlap.
class TCpuUsageSampler {
 public:
  // times must outlive the sampler.
  explicit TCpuUsageSampler(TProcessTimes& times) : times_(times) {}

  // Samples every running process and returns the sum of their shares in percent since the
  // previous call, whoever made it; 0 when nothing can be measured.
  double GetTotalCpuUsage();

  // The start-up sample: the first call, whose result is dropped, so the next call measures
  // from now on rather than from each process's start.
  void TakeStartupSample() { GetTotalCpuUsage(); }

  // The running processes' ids in ascending order; empty when the list cannot be taken.
  std::vector<uint32_t> GetProcessIdList();

  // Drops the record of every id that is not in ids (ascending).
  void RemoveEndedProcesses(const std::vector<uint32_t>& ids);

  // One process's share in percent since its previous sample. Creates its record on first
  // sight (even when the process cannot be opened) and replaces the stored times.
  double GetProcessCpuUsage(uint32_t id);

  const TProcessUsages& ProcessUsages() const { return usages_; }

 private:
  TProcessTimes& times_;
  TProcessUsages usages_;
};
