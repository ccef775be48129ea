#include "app/BatchRun.h"

#include <chrono>

#include "core/AsciiText.h"
#include "report/ReportCycle.h"
#include "settings/SettingsStore.h"
#include "system/System.h"

namespace {

// A window of a few milliseconds would measure noise, whatever the machine's load.
constexpr std::chrono::milliseconds kMinimumCpuWindow{1000};

}  // namespace

bool IsBatchRun(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperCaseAscii(arguments.front()) == "RUN";
}

int RunBatch(TSettings& settings, const TPlatform& platform) {
  if (!LoadSettings(settings, platform)) {
    platform.System.WriteLine("Could not load settings");
    return 0;
  }
  if (settings.SendCpuPct) {
    const std::chrono::milliseconds elapsed = platform.System.SinceStartup();
    if (elapsed < kMinimumCpuWindow) platform.System.Sleep(kMinimumCpuWindow - elapsed);
  }
  SendStatusReport(settings, false, platform);
  return 0;
}
