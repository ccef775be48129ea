#include "report/ReportCycle.h"

#include "metrics/CpuUsage.h"
#include "metrics/MemoryUsage.h"
#include "metrics/ServiceState.h"
#include "metrics/VolumeSurvey.h"
#include "report/ReportComposer.h"
#include "report/ReportDelivery.h"
#include "system/CodePage.h"
#include "system/System.h"

TReportOutcome SendStatusReport(const TSettings& settings, const TPlatform& platform) {
  TReportInput input;
  input.ReportSettings = settings;
  if (settings.SendCpuPct) input.CpuLoad = ReportedCpuLoad(platform.CpuUsage.GetTotalCpuUsage());
  if (settings.SendDiskStats || settings.SendSpaceAlert) {
    input.Volumes = SurveyVolumes(platform.Volumes,
                                  platform.System.SteadyNow() + platform.Limits.VolumeQueries);
  }
  if (settings.SendMemPct) {
    if (const std::optional<TMemoryCounts> counts = platform.Memory.ReadMemoryCounts()) {
      input.Memory = MemoryUsageOf(*counts);
    }
  }
  if (!settings.WatchServices.empty()) {
    input.Services = SurveyServices(platform.ServiceManager, settings.WatchServices,
                                    platform.System.SteadyNow() + platform.Limits.ServiceQueries);
  }
  // The RFC 5424 form carries UTC only: no time zone rules to read for it.
  const TClockReading clock =
      settings.BsdFormat ? platform.System.ReadLocalClock() : platform.System.ReadUtcClock();
  input.LocalTime = clock.LocalTime;
  input.UtcOffsetSeconds = clock.UtcOffsetSeconds;
  input.HostName = HostNameField(platform.System.ComputerName());
  // Only a report that carries a two-decimal number reads the locale for its separator.
  if (settings.SendCpuPct || settings.SendMemPct ||
      (settings.SendDiskStats && settings.SendDiskPct)) {
    input.DecimalSeparator = platform.System.DecimalSeparator();
  }

  TReportOutcome outcome;
  outcome.Datagram = ComposeReport(input);
  // Composed once, as UTF-8; the report travels in the system's 8-bit code page.
  outcome.Attempts =
      DeliverReport(settings, platform.CodePage.Utf8ToAnsi(outcome.Datagram), platform);
  return outcome;
}
