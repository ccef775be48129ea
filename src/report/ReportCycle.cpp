#include "report/ReportCycle.h"

#include "report/ReportComposer.h"

void SendStatusReport(const TSettings& settings, bool interactive, ReportServices& services) {
  TReportInput input;
  input.ReportSettings = settings;
  if (settings.SendCpuPct) input.CpuLoad = services.CpuLoad();
  if (settings.SendDiskStats || settings.SendSpaceAlert) input.Volumes = services.SurveyVolumes();
  const TClockReading clock = services.ReadClock();
  input.LocalTime = clock.LocalTime;
  input.UtcOffsetSeconds = clock.UtcOffsetSeconds;
  input.HostName = services.ComputerName();

  const std::string datagram = ComposeReport(input);
  const std::string error = services.Send(settings, datagram);

  // The server and port exactly as the settings hold them, not what was resolved or used.
  const std::string address = settings.SyslogServerIp + ":" + settings.SyslogServerPort;
  if (interactive) {
    if (error.empty()) {
      services.ShowBox(datagram, "Sent to " + address);
    } else {
      services.ShowBox(error, "Error sending to " + address);
    }
  } else if (!error.empty()) {
    services.WriteLine("Error sending to " + address);
  }
}
