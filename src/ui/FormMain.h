#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Settings.h"
#include "system/Platform.h"
#include "ui/FormView.h"

// The settings window's behaviour, whatever toolkit draws it. The view calls the handlers;
// every handler that needs settings builds a fresh TSettings from the controls. The settings
// file, the reports and the CPU load come from `platform`, whose message boxes are the window's.
// Its names (frmMain, Timer1Timer, edSyslogServerIp ...) are the form designer's, kept so that
// they match the window's design (FormDesign.h) one for one.
class TfrmMain {
 public:
  TfrmMain(TFormView& view, const TPlatform& platform) : view_(view), platform_(platform) {}

  // Fills the controls from the settings file; leaves them as designed when it cannot be read.
  void FormShow();
  // Enables the two radio buttons exactly while cbSendDiskStats is checked.
  void cbSendDiskStatsClick();
  void btSaveClick();
  void btTestClick();
  void btCloseClick();
  // Shows the CPU load since the previous sample in the caption.
  void Timer1Timer();

  // Routes a click on `control` to its handler; controls without one are ignored.
  void Click(TControlId control);

  // The settings as the controls show them now.
  TSettings SettingsFromControls();

 private:
  // A stored text as the box shows it: a toolkit shows what it cannot display (bytes that are
  // no character) as replacement characters, and the box gives those back.
  struct TShownText {
    std::string Stored;
    std::string Shown;
  };

  std::string SettingsPath() const;  // beside the program
  void SetCheckBox(TControlId control, bool checked);
  void ShowStoredText(TControlId control, const std::string& stored, TShownText& shown);
  // The box's text, or the stored bytes while the box still shows them unedited.
  std::string TextOf(TControlId control, const TShownText& shown);

  TFormView& view_;
  TPlatform platform_;
  TShownText server_;
  TShownText port_;
  // The transport keys as the file held them: the window has no controls for them, so Test
  // uses them and Save writes them back as they were.
  TDeliverySettings delivery_;
};

// The threshold text of the window: trimmed, read as integer text, 10 when it is no number.
int32_t ThresholdFromText(std::string_view text);
// The threshold as the window shows it: the number when it lies in 1 to 98, else "10".
std::string ThresholdToText(int32_t threshold);
// "Vitalcaster 1.0 (CPU: 7.25%)" with the user's decimal separator.
std::string CaptionWithCpuLoad(double load, std::string_view decimal_separator);
