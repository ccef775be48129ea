#include "ui/FormMain.h"

#include "core/AsciiText.h"
#include "core/DecimalText.h"
#include "core/IntegerText.h"

namespace {

constexpr int32_t kDefaultThreshold = 10;

}  // namespace

int32_t ThresholdFromText(std::string_view text) {
  return ParseIntegerText(Trim(text), kDefaultThreshold);
}

std::string ThresholdToText(int32_t threshold) {
  // 99 is outside too: a threshold that high would raise the alert on nearly every volume.
  if (threshold < 1 || threshold > 98) threshold = kDefaultThreshold;
  return std::to_string(threshold);
}

std::string CaptionWithCpuLoad(double load) {
  return std::string(kWindowCaption) + " (CPU: " + FormatTwoDecimals(load) + "%)";
}

void TfrmMain::FormShow() {
  TSettings settings{};
  if (!Services.LoadSettings(settings)) return;
  View.SetText(TControlId::edSyslogServerIp, settings.SyslogServerIp);
  View.SetText(TControlId::edSyslogServerPort, settings.SyslogServerPort);
  View.SetChecked(TControlId::cbBsdFormat, settings.BsdFormat);
  View.SetChecked(TControlId::cbSendCpuStats, settings.SendCpuPct);
  SetCheckBox(TControlId::cbSendDiskStats, settings.SendDiskStats);
  View.SetChecked(settings.SendDiskPct ? TControlId::rbDiskStatsPct : TControlId::rbDiskStatsValue,
                  true);
  SetCheckBox(TControlId::cbFreeSpaceAlert, settings.SendSpaceAlert);
  View.SetText(TControlId::edFreeSpaceAlert, ThresholdToText(settings.MinFreeSpacePct));
}

// A change of these two check boxes from code runs their click handler, as a user's click does.
void TfrmMain::SetCheckBox(TControlId control, bool checked) {
  if (View.GetChecked(control) == checked) return;
  View.SetChecked(control, checked);
  cbSendDiskStatsClick();
}

void TfrmMain::cbSendDiskStatsClick() {
  const bool volumes = View.GetChecked(TControlId::cbSendDiskStats);
  View.SetEnabled(TControlId::rbDiskStatsPct, volumes);
  View.SetEnabled(TControlId::rbDiskStatsValue, volumes);
}

TSettings TfrmMain::SettingsFromControls() {
  TSettings settings{};
  settings.SyslogServerIp = View.GetText(TControlId::edSyslogServerIp);
  settings.SyslogServerPort = View.GetText(TControlId::edSyslogServerPort);
  settings.BsdFormat = View.GetChecked(TControlId::cbBsdFormat);
  settings.SendCpuPct = View.GetChecked(TControlId::cbSendCpuStats);
  settings.SendDiskStats = View.GetChecked(TControlId::cbSendDiskStats);
  settings.SendDiskPct = View.GetChecked(TControlId::rbDiskStatsPct);
  settings.SendSpaceAlert = View.GetChecked(TControlId::cbFreeSpaceAlert);
  settings.MinFreeSpacePct = ThresholdFromText(View.GetText(TControlId::edFreeSpaceAlert));
  return settings;
}

void TfrmMain::btSaveClick() { Services.SaveSettings(SettingsFromControls()); }

void TfrmMain::btTestClick() { Services.SendStatusReport(SettingsFromControls(), true); }

void TfrmMain::btCloseClick() { View.Close(); }

void TfrmMain::Timer1Timer() { View.SetCaption(CaptionWithCpuLoad(Services.GetTotalCpuUsage())); }

void TfrmMain::Click(TControlId control) {
  switch (control) {
    case TControlId::cbSendDiskStats:
    case TControlId::cbFreeSpaceAlert:
      cbSendDiskStatsClick();
      break;
    case TControlId::btTest:
      btTestClick();
      break;
    case TControlId::btSave:
      btSaveClick();
      break;
    case TControlId::btClose:
      btCloseClick();
      break;
    default:
      break;
  }
}
