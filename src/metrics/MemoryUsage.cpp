#include "metrics/MemoryUsage.h"

#include <algorithm>

namespace {

long double UsedShare(uint64_t total, uint64_t available) {
  const uint64_t used = total - std::min(total, available);
  return std::clamp(static_cast<long double>(used) / static_cast<long double>(total) * 100.0L, 0.0L,
                    100.0L);
}

}  // namespace

std::optional<TMemoryUsage> MemoryUsageOf(const TMemoryCounts& counts) {
  if (counts.PhysicalTotal == 0) return std::nullopt;
  TMemoryUsage usage;
  usage.PhysicalPct = UsedShare(counts.PhysicalTotal, counts.PhysicalAvailable);
  if (counts.SwapTotal > 0) usage.SwapPct = UsedShare(counts.SwapTotal, counts.SwapFree);
  return usage;
}
