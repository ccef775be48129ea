#include "app/BatchRun.h"

namespace {

// A window of a few milliseconds would measure noise, whatever the machine's load.
constexpr std::chrono::milliseconds kMinimumCpuWindow{1000};

}  // namespace

int RunBatch(TSettings& settings, BatchServices& services) {
  if (!services.LoadSettings(settings)) {
    services.WriteLine("Could not load settings");
    return 0;
  }
  if (settings.SendCpuPct) {
    const std::chrono::milliseconds elapsed = services.SinceStartupSample();
    if (elapsed < kMinimumCpuWindow) services.Sleep(kMinimumCpuWindow - elapsed);
  }
  services.SendStatusReport(settings);
  return 0;
}
