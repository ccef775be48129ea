#include <windows.h>

#include "metrics/MemoryUsage.h"

namespace {

// Physical: total less available. The page file: Windows gives only the commit limit
// (physical memory plus every page file) and what of it is still free, so the figure is the
// commit charge in percent of the commit limit. A machine whose commit limit is no larger
// than its physical memory has no page file and no such figure.
class TWindowsMemoryStatus final : public TMemoryStatus {
 public:
  std::optional<TMemoryCounts> ReadMemoryCounts() override {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status) == FALSE) return std::nullopt;
    TMemoryCounts counts;
    counts.PhysicalTotal = status.ullTotalPhys;
    counts.PhysicalAvailable = status.ullAvailPhys;
    if (status.ullTotalPageFile > status.ullTotalPhys) {
      counts.SwapTotal = status.ullTotalPageFile;
      counts.SwapFree = status.ullAvailPageFile;
    }
    return counts;
  }
};

}  // namespace

std::unique_ptr<TMemoryStatus> MakeMemoryStatus() {
  return std::make_unique<TWindowsMemoryStatus>();
}
