#pragma once

#include <windows.h>

#include <array>

#include "ui/FormMain.h"

// An HFONT that is deleted with its owner.
class TFont {
 public:
  TFont() = default;
  ~TFont() { Reset(nullptr); }
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  void Reset(HFONT font) {
    if (handle_ != nullptr) DeleteObject(handle_);
    handle_ = font;
  }
  HFONT Get() const { return handle_; }

 private:
  HFONT handle_ = nullptr;
};

// The settings window drawn with plain Win32 controls: creates them from the design, scales
// them to the monitor's dpi and forwards their events to the form.
class TMainWindow final : public TFormView {
 public:
  explicit TMainWindow(const TPlatform& platform) : form_(*this, platform) {}
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Creates the window and its controls, hidden, with the timer running. False on failure.
  bool Create();
  // Fills the controls (FormShow) and shows the window.
  void Show(int show_command);
  bool IsOpen() const { return window_ != nullptr; }
  // Tab, arrow keys and Enter between the controls; true when `message` was handled.
  bool HandleDialogKeys(MSG& message);

  std::string GetText(TControlId control) override;
  void SetText(TControlId control, std::string_view text) override;
  bool GetChecked(TControlId control) override;
  void SetChecked(TControlId control, bool checked) override;
  void SetEnabled(TControlId control, bool enabled) override;
  void SetCaption(std::string_view caption) override;
  void Close() override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param);
  LRESULT OnMessage(UINT message, WPARAM w_param, LPARAM l_param);
  LRESULT OnColorStatic(HDC dc, HWND control);
  void CreateControls();
  void ApplyDpi(UINT dpi);
  HWND ControlHandle(TControlId control) const;

  TfrmMain form_;
  HWND window_ = nullptr;
  std::array<HWND, kControlCount> controls_{};
  TFont control_font_;
  TFont note_font_;
};
