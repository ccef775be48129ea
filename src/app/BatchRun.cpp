#include "app/BatchRun.h"

#include <chrono>

#include "app/BatchEvents.h"
#include "core/AsciiText.h"
#include "metrics/CpuUsage.h"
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

// A scheduled task has no console: what the run prints goes to the event log too.
void Announce(const TPlatform& platform, TEventLog* event_log, const TBatchEvent& event,
              const std::string& line) {
  platform.System.WriteLine(line);
  if (event_log != nullptr) event_log->Write(event.Id, event.Level, line);
}

}  // namespace

std::string BatchLine(const TReportOutcome& outcome) {
  const std::vector<TServerAttempt>& attempts = outcome.Attempts;
  const std::string note =
      outcome.Insecure() ? std::string(" (") + kInsecureNote + ")" : std::string();
  if (outcome.SentToFailover()) return FailoverLine(attempts, TPinNotation::Colons) + note;
  if (outcome.Sent()) return note.empty() ? note : DeliveryCaption(attempts) + note;
  if (attempts.size() > 1) {
    return "Error sending to " + AttemptFailures(attempts, TPinNotation::Colons, "; ") + note;
  }
  // One server: over UDP the caption alone, as it always was.
  const TDeliveryOutcome& failed = attempts.front().Outcome;
  if (IsDatagramFailure(failed.Failure)) return DeliveryCaption(attempts);
  return DeliveryCaption(attempts) + ": " + FailureText(failed);
}

bool IsBatchRun(const std::vector<std::string>& arguments) {
  return !arguments.empty() && UpperCaseAscii(arguments.front()) == "RUN";
}

int RunBatch(TSettings& settings, const TPlatform& platform, TEventLog* event_log) {
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (!LoadSettings(settings, path, platform.Files, platform.CodePage)) {
    Announce(platform, event_log, kSettingsNotLoadedEvent, "Could not load settings");
    return 0;
  }
  if (settings.SendCpuPct) {
    platform.CpuUsage.TakeStartupSample();
    platform.System.Sleep(kMinimumCpuWindow);
  }
  // Only a report that did not go out, or went out unchecked (TlsInsecure), is announced.
  const TReportOutcome outcome = SendStatusReport(settings, platform);
  const std::string line = BatchLine(outcome);
  if (!line.empty()) Announce(platform, event_log, BatchEventFor(outcome), PrintableLine(line));
  return 0;
}
