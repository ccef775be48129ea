#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A 64-bit count of 100-nanosecond units held as two unsigned 32-bit halves, low half first
// (the layout of the Win32 FILETIME).
struct TFileTime {
  uint32_t LowDateTime = 0;
  uint32_t HighDateTime = 0;
};

inline TFileTime FileTimeFromCount(uint64_t count) {
  return {static_cast<uint32_t>(count), static_cast<uint32_t>(count >> 32)};
}

inline uint64_t FileTimeCount(TFileTime time) {
  return (static_cast<uint64_t>(time.HighDateTime) << 32) | time.LowDateTime;
}

// The system's cumulative kernel time (idle included) and user time, summed over all processors.
struct TSystemTimesRec {
  TFileTime KernelTime;
  TFileTime UserTime;
};

// One process's cumulative kernel and user time.
struct TProcessTimesRec {
  TFileTime KernelTime;
  TFileTime UserTime;
};

// A process opened for reading its times; destroying it closes it.
class TOpenedProcess {
 public:
  virtual ~TOpenedProcess() = default;
  // False when the times cannot be read (the process may have ended since it was opened).
  virtual bool GetProcessTimes(TProcessTimesRec& times) = 0;
};

// What the CPU load sampler needs from the platform. All times in 100 ns units.
class TProcessTimes {
 public:
  virtual ~TProcessTimes() = default;
  // Replaces ids with the ids of the running processes, in any order. False when the process
  // list cannot be taken (ids is then empty).
  virtual bool ListProcessIds(std::vector<uint32_t>& ids) = 0;
  // Null when the process cannot be opened (no rights, the idle process, already ended).
  virtual std::unique_ptr<TOpenedProcess> OpenProcess(uint32_t id) = 0;
  virtual bool GetSystemTimes(TSystemTimesRec& times) = 0;
};

// The machine's own process and time services, made once by the platform.
std::unique_ptr<TProcessTimes> MakeProcessTimes();
