#include "report/ReportCycle.h"

#include "metrics/CpuUsage.h"
#include "metrics/VolumeSurvey.h"
#include "report/ReportComposer.h"
#include "report/ReportDelivery.h"
#include "system/CodePage.h"
#include "system/MessageBox.h"
#include "system/System.h"
#include "transport/DeliveryOutcome.h"

namespace {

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

void SendStatusReport(TSettings settings, bool interactive, const TPlatform& platform) {
  TReportInput input;
  input.ReportSettings = settings;
  if (settings.SendCpuPct) input.CpuLoad = ReportedCpuLoad(platform.CpuUsage.GetTotalCpuUsage());
  if (settings.SendDiskStats || settings.SendSpaceAlert) {
    input.Volumes = SurveyVolumes(platform.Volumes, platform.Limits.VolumeQueries);
  }
  // The RFC 5424 form carries UTC only: no time zone rules to read for it.
  const TClockReading clock =
      settings.BsdFormat ? platform.System.ReadLocalClock() : platform.System.ReadUtcClock();
  input.LocalTime = clock.LocalTime;
  input.UtcOffsetSeconds = clock.UtcOffsetSeconds;
  input.HostName = HostNameField(platform.System.ComputerName());

  // Composed as UTF-8; the datagram travels in the system's 8-bit code page.
  const std::string datagram = ComposeReport(input);
  const TReportDelivery delivery =
      DeliverReport(settings, platform.CodePage.Utf8ToAnsi(datagram), platform);

  // The server and port exactly as the settings hold them, not what was resolved or used.
  const std::string address = settings.SyslogServerIp + ":" + settings.SyslogServerPort;
  // TlsInsecure is said on every report, delivered or not.
  const std::string insecure = std::string(" (") + kInsecureNote + ")";
  if (interactive) {
    if (delivery.Error.empty()) {
      platform.MessageBox.Show(delivery.Insecure ? datagram + "\n\n" + kInsecureNote : datagram,
                               "Sent to " + address);
    } else {
      platform.MessageBox.Show(delivery.Error, "Error sending to " + address);
    }
  } else if (!delivery.Error.empty()) {
    // UDP: the line alone, as it always was; TCP and TLS name what failed.
    platform.System.WriteLine(PrintableLine("Error sending to " + address +
                                            (delivery.Named ? ": " + delivery.Error : "")));
  } else if (delivery.Insecure) {
    platform.System.WriteLine(PrintableLine("Sent to " + address + insecure));
  }
}
