#include "ui/FormMain.h"

#include "core/AsciiText.h"
#include "core/DecimalText.h"
#include "core/IntegerText.h"
#include "metrics/CpuUsage.h"
#include "report/ReportComposer.h"
#include "report/ReportCycle.h"
#include "settings/SettingsPath.h"
#include "settings/SettingsStore.h"
#include "system/MessageBox.h"
#include "system/System.h"
#include "ui/TestBox.h"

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

std::string CaptionWithCpuLoad(double load, std::string_view decimal_separator) {
  return std::string(kWindowCaption) +
         " (CPU: " + FormatTwoDecimals(ReportedCpuLoad(load), decimal_separator) + "%)";
}

std::string TfrmMain::SettingsPath() const {
  return SettingsPathFor(platform_.System.ModulePath());
}

void TfrmMain::FormShow() {
  TSettings settings{};
  if (!LoadSettings(settings, SettingsPath(), platform_.Files, platform_.CodePage)) return;
  delivery_ = settings.Delivery;
  ShowStoredText(TControlId::edSyslogServerIp, settings.SyslogServerIp, server_);
  ShowStoredText(TControlId::edSyslogServerPort, settings.SyslogServerPort, port_);
  view_.SetChecked(TControlId::cbBsdFormat, settings.BsdFormat);
  view_.SetChecked(TControlId::cbSendCpuStats, settings.SendCpuPct);
  SetCheckBox(TControlId::cbSendDiskStats, settings.SendDiskStats);
  view_.SetChecked(settings.SendDiskPct ? TControlId::rbDiskStatsPct : TControlId::rbDiskStatsValue,
                   true);
  SetCheckBox(TControlId::cbFreeSpaceAlert, settings.SendSpaceAlert);
  view_.SetText(TControlId::edFreeSpaceAlert, ThresholdToText(settings.MinFreeSpacePct));
}

void TfrmMain::ShowStoredText(TControlId control, const std::string& stored, TShownText& shown) {
  view_.SetText(control, stored);
  shown = {stored, view_.GetText(control)};
}

// A value the user did not edit is saved and sent as it was stored, byte for byte.
std::string TfrmMain::TextOf(TControlId control, const TShownText& shown) {
  std::string text = view_.GetText(control);
  return text == shown.Shown ? shown.Stored : text;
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
  settings.SyslogServerIp = TextOf(TControlId::edSyslogServerIp, server_);
  settings.SyslogServerPort = TextOf(TControlId::edSyslogServerPort, port_);
  settings.BsdFormat = view_.GetChecked(TControlId::cbBsdFormat);
  settings.SendCpuPct = view_.GetChecked(TControlId::cbSendCpuStats);
  settings.SendDiskStats = view_.GetChecked(TControlId::cbSendDiskStats);
  settings.SendDiskPct = view_.GetChecked(TControlId::rbDiskStatsPct);
  settings.SendSpaceAlert = view_.GetChecked(TControlId::cbFreeSpaceAlert);
  settings.MinFreeSpacePct = ThresholdFromText(view_.GetText(TControlId::edFreeSpaceAlert));
  settings.Delivery = delivery_;
  return settings;
}

void TfrmMain::btSaveClick() {
  if (!SaveSettings(SettingsFromControls(), SettingsPath(), platform_.Files, platform_.CodePage)) {
    platform_.MessageBox.Show("Error saving settings", "Error!");
  }
}

// The sent text under "Sent to SERVER:PORT", or the error under "Error sending to SERVER:PORT".
void TfrmMain::btTestClick() {
  const TTestBox box = TestBoxFor(SendStatusReport(SettingsFromControls(), platform_));
  platform_.MessageBox.Show(box.Text, box.Caption);
}

void TfrmMain::btCloseClick() { view_.Close(); }

void TfrmMain::Timer1Timer() {
  view_.SetCaption(CaptionWithCpuLoad(platform_.CpuUsage.GetTotalCpuUsage(),
                                      platform_.System.DecimalSeparator()));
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
