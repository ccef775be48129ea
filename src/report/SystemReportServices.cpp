#include "metrics/CpuUsage.h"
#include "metrics/VolumeSurvey.h"
#include "report/ReportCycle.h"
#include "report/UdpSender.h"
#include "system/CodePage.h"
#include "system/ComputerName.h"
#include "system/MessageBox.h"
#include "system/StandardOutput.h"

namespace {

// The machine's own services behind the report cycle.
class SystemReportServices final : public ReportServices {
 public:
  double CpuLoad() override { return GetTotalCpuUsage(); }
  TVolumeTable SurveyVolumes() override { return ::SurveyVolumes(); }
  TClockReading ReadClock() override { return ReadLocalClock(); }
  std::string ComputerName() override { return GetLocalComputerName(); }
  std::string Send(const TSettings& settings, std::string_view datagram) override {
    // The datagram travels in the system's 8-bit code page.
    return SendSyslogDatagram(settings, Utf8ToAnsi(datagram));
  }
  void ShowBox(std::string_view text, std::string_view caption) override {
    ShowMessageBox(text, caption);
  }
  void WriteLine(std::string_view line) override { WriteStandardOutputLine(line); }
};

}  // namespace

void SendStatusReport(TSettings settings, bool interactive) {
  SystemReportServices services;
  SendStatusReport(settings, interactive, services);
}
