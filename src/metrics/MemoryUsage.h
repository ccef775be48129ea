#pragma once

#include <cstdint>
#include <memory>
#include <optional>

// The machine's memory counts in bytes, as the platform gives them.
struct TMemoryCounts {
  uint64_t PhysicalTotal = 0;
  uint64_t PhysicalAvailable = 0;  // what can be had without swapping (Linux: MemAvailable)
  uint64_t SwapTotal = 0;          // 0: no swap (Windows: no page file)
  uint64_t SwapFree = 0;
};

// Memory in use, in percent of each total.
struct TMemoryUsage {
  long double PhysicalPct = 0;
  std::optional<long double> SwapPct;  // none when the machine has no swap or page file

  bool operator==(const TMemoryUsage&) const = default;
};

// The shares of `counts`, each within 0..100 (counts read at slightly different instants can
// stray); none when there is no physical total to divide by.
std::optional<TMemoryUsage> MemoryUsageOf(const TMemoryCounts& counts);

// The platform's memory figures (Linux: /proc/meminfo; Windows: GlobalMemoryStatusEx).
class TMemoryStatus {
 public:
  virtual ~TMemoryStatus() = default;
  // The counts now; none when they cannot be read.
  virtual std::optional<TMemoryCounts> ReadMemoryCounts() = 0;
};

std::unique_ptr<TMemoryStatus> MakeMemoryStatus();
