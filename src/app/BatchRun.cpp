#include "app/BatchRun.h"

#include <chrono>

#include "core/AsciiText.h"
#include "metrics/CpuUsage.h"
#include "report/ReportCycle.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "system/System.h"

namespace {

// A window of a few milliseconds would measure noise, whatever the machine's load.
constexpr std::chrono::milliseconds kMinimumCpuWindow{1000};

// A control character in the server text would end the line early or forge another one in the
// log that keeps the output; it shows as "?".
std::string PrintableLine(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

bool IsBatchRun(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperCaseAscii(arguments.front()) == "RUN";
}

int RunBatch(TSettings& settings, const TPlatform& platform) {
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (!LoadSettings(settings, path, platform.Files, platform.CodePage)) {
    platform.System.WriteLine("Could not load settings");
    return 0;
  }
  if (settings.SendCpuPct) {
    platform.CpuUsage.TakeStartupSample();
    platform.System.Sleep(kMinimumCpuWindow);
  }
  // Only a report that did not go out, or went out unchecked (TlsInsecure), is announced.
  const std::string line = SendStatusReport(settings, platform).BatchLine();
  if (!line.empty()) platform.System.WriteLine(PrintableLine(line));
  return 0;
}
