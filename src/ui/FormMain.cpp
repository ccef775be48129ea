#include "ui/FormMain.h"

#include "core/AsciiText.h"
#include "core/DecimalText.h"
#include "core/IntegerText.h"
#include "metrics/CpuUsage.h"
#include "report/ReportCycle.h"
#include "settings/SettingsStore.h"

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
  if (!LoadSettings(settings, platform_)) return;
  view_.SetText(TControlId::edSyslogServerIp, settings.SyslogServerIp);
  view_.SetText(TControlId::edSyslogServerPort, settings.SyslogServerPort);
  view_.SetChecked(TControlId::cbBsdFormat, settings.BsdFormat);
  view_.SetChecked(TControlId::cbSendCpuStats, settings.SendCpuPct);
  SetCheckBox(TControlId::cbSendDiskStats, settings.SendDiskStats);
  view_.SetChecked(settings.SendDiskPct ? TControlId::rbDiskStatsPct : TControlId::rbDiskStatsValue,
                   true);
  SetCheckBox(TControlId::cbFreeSpaceAlert, settings.SendSpaceAlert);
  view_.SetText(TControlId::edFreeSpaceAlert, ThresholdToText(settings.MinFreeSpacePct));
}

// A change of these two check boxes from code runs their click handler, as a user's click does.
void TfrmMain::SetCheckBox(TControlId control, bool checked) {
  if (view_.GetChecked(control) == checked) return;
  view_.SetChecked(control, checked);
  cbSendDiskStatsClick();
}

void TfrmMain::cbSendDiskStatsClick() {
  const bool volumes = view_.GetChecked(TControlId::cbSendDiskStats);
  view_.SetEnabled(TControlId::rbDiskStatsPct, volumes);
  view_.SetEnabled(TControlId::rbDiskStatsValue, volumes);
}

TSettings TfrmMain::SettingsFromControls() {
  TSettings settings{};
  settings.SyslogServerIp = view_.GetText(TControlId::edSyslogServerIp);
  settings.SyslogServerPort = view_.GetText(TControlId::edSyslogServerPort);
  settings.BsdFormat = view_.GetChecked(TControlId::cbBsdFormat);
  settings.SendCpuPct = view_.GetChecked(TControlId::cbSendCpuStats);
  settings.SendDiskStats = view_.GetChecked(TControlId::cbSendDiskStats);
  settings.SendDiskPct = view_.GetChecked(TControlId::rbDiskStatsPct);
  settings.SendSpaceAlert = view_.GetChecked(TControlId::cbFreeSpaceAlert);
  settings.MinFreeSpacePct = ThresholdFromText(view_.GetText(TControlId::edFreeSpaceAlert));
  return settings;
}

void TfrmMain::btSaveClick() { SaveSettings(SettingsFromControls(), platform_); }

void TfrmMain::btTestClick() { SendStatusReport(SettingsFromControls(), true, platform_); }

void TfrmMain::btCloseClick() { view_.Close(); }

void TfrmMain::Timer1Timer() {
  view_.SetCaption(CaptionWithCpuLoad(platform_.CpuUsage.GetTotalCpuUsage()));
}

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
