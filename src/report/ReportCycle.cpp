#include "report/ReportCycle.h"

#include "metrics/CpuUsage.h"
#include "metrics/VolumeSurvey.h"
#include "report/ReportComposer.h"
#include "report/UdpSender.h"
#include "system/CodePage.h"
#include "system/MessageBox.h"
#include "system/System.h"

void SendStatusReport(TSettings settings, bool interactive, const TPlatform& platform) {
  TReportInput input;
  input.ReportSettings = settings;
  if (settings.SendCpuPct) input.CpuLoad = platform.CpuUsage.GetTotalCpuUsage();
  if (settings.SendDiskStats || settings.SendSpaceAlert) {
    input.Volumes = SurveyVolumes(platform.Volumes);
  }
  // The RFC 5424 form carries UTC only: no time zone rules to read for it.
  const TClockReading clock =
      settings.BsdFormat ? platform.System.ReadLocalClock() : platform.System.ReadUtcClock();
  input.LocalTime = clock.LocalTime;
  input.UtcOffsetSeconds = clock.UtcOffsetSeconds;
  input.HostName = platform.System.ComputerName();

  // Composed as UTF-8; the datagram travels in the system's 8-bit code page.
  const std::string datagram = ComposeReport(input);
  const std::string error = SendSyslogDatagram(settings, platform.CodePage.Utf8ToAnsi(datagram),
                                               platform.Dns, platform.Sockets);

  // The server and port exactly as the settings hold them, not what was resolved or used.
  const std::string address = settings.SyslogServerIp + ":" + settings.SyslogServerPort;
  if (interactive) {
    if (error.empty()) {
      platform.MessageBox.Show(datagram, "Sent to " + address);
    } else {
      platform.MessageBox.Show(error, "Error sending to " + address);
    }
  } else if (!error.empty()) {
    platform.System.WriteLine("Error sending to " + address);
  }
}
