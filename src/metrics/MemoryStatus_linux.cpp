#include <string>

#include "metrics/MemInfoText_linux.h"
#include "metrics/MemoryUsage.h"
#include "system/WholeFile.h"

namespace {

// /proc/meminfo is about 1.5 KB; the bound only guards against a file that never ends.
constexpr size_t kMemInfoLimit = size_t{64} * 1024;

class TLinuxMemoryStatus final : public TMemoryStatus {
 public:
  std::optional<TMemoryCounts> ReadMemoryCounts() override {
    std::string text;
    if (ReadWholeFile("/proc/meminfo", text, kMemInfoLimit) != TReadOutcome::Read) {
      return std::nullopt;
    }
    TMemoryCounts counts;
    if (!ParseMemInfo(text, counts)) return std::nullopt;
    return counts;
  }
};

}  // namespace

std::unique_ptr<TMemoryStatus> MakeMemoryStatus() { return std::make_unique<TLinuxMemoryStatus>(); }
