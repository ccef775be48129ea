#include "ui/win32/MainWindow.h"

#include <algorithm>
#include <string>

#include "system/WideText.h"

namespace {

constexpr wchar_t kClassName[] = L"VitalcasterMainWindow";
constexpr UINT_PTR kTimerId = 1;
constexpr int kFirstControlId = 100;
constexpr COLORREF kNoteTextColor = RGB(128, 128, 128);
// Single fixed border with system menu, minimize and maximize boxes.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kWindowExStyle = WS_EX_CONTROLPARENT;

int ControlIdOf(TControlId control) { return kFirstControlId + static_cast<int>(control); }

struct TControlClass {
  const wchar_t* ClassName;
  DWORD Style;
  DWORD ExStyle;
};

TControlClass ClassOf(const TControlDesign& design) {
  switch (design.Kind) {
    case TControlKind::Edit:
      return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case TControlKind::CheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX, 0};
    case TControlKind::RadioButton:
      return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case TControlKind::Button: {
      const bool is_default = (design.Flags & kDefaultButton) != 0;
      return {L"BUTTON", static_cast<DWORD>(is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0};
    }
    case TControlKind::Label:
      break;
  }
  return {L"STATIC", static_cast<DWORD>(SS_NOPREFIX | ((design.Flags & kNote) ? SS_CENTER : 0)), 0};
}

// Every control starts a group of its own except a radio button that continues one, so the
// two radio buttons clear each other and arrow keys stay between them.
DWORD StyleOf(const TControlDesign& design) {
  DWORD style = WS_CHILD | WS_VISIBLE | ClassOf(design).Style;
  if ((design.Flags & kTabStop) != 0) style |= WS_TABSTOP;
  if ((design.Flags & kDisabled) != 0) style |= WS_DISABLED;
  if (design.Kind != TControlKind::RadioButton || (design.Flags & kGroupStart) != 0) {
    style |= WS_GROUP;
  }
  return style;
}

HFONT CreateTahoma(int height, UINT dpi, bool italic) {
  return CreateFontW(-MulDiv(height, static_cast<int>(dpi), kDesignDpi), 0, 0, 0, FW_NORMAL,
                     italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
}

// The size of `caption` drawn by `control` in `font`, in pixels.
SIZE TextSize(HWND control, HFONT font, const char* caption) {
  const std::wstring text = Utf8ToWide(caption);
  HDC dc = GetDC(control);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return size;
}

bool RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = DefWindowProcW;  // replaced per window at creation
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));      // IDI_APPLICATION
  window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Check boxes, radio buttons and labels grow to their caption, within their room.
bool SizesToCaption(const TControlDesign& design) {
  return design.Kind == TControlKind::CheckBox || design.Kind == TControlKind::RadioButton ||
         (design.Kind == TControlKind::Label && (design.Flags & kNote) == 0);
}

// What `design`'s caption needs in `control` drawn in `font`: the text, and beside a check box's
// or radio button's mark.
int CaptionWidth(HWND control, HFONT font, const TControlDesign& design, UINT dpi) {
  const int text = static_cast<int>(TextSize(control, font, design.Caption).cx);
  if (design.Kind == TControlKind::Label) return text;
  return text + GetSystemMetricsForDpi(SM_CXMENUCHECK, dpi) + ScaleToDpi(8, static_cast<int>(dpi));
}

}  // namespace

TMainWindow::~TMainWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

bool TMainWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!RegisterWindowClass(instance)) return false;
  window_ = CreateWindowExW(kWindowExStyle, kClassName, Utf8ToWide(kWindowCaption).c_str(),
                            kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight,
                            nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return false;
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
  CreateControls();
  ApplyDpi(GetDpiForWindow(window_));
  SetTimer(window_, kTimerId, kTimerIntervalMs, nullptr);  // runs from creation
  return true;
}

void TMainWindow::CreateControls() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  for (const TControlDesign& design : kFormDesign) {
    const TControlClass control_class = ClassOf(design);
    HWND control = CreateWindowExW(
        control_class.ExStyle, control_class.ClassName, Utf8ToWide(design.Caption).c_str(),
        StyleOf(design), 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlIdOf(design.Id))), instance, nullptr);
    controls_[static_cast<size_t>(design.Id)] = control;
    if ((design.Flags & kChecked) != 0) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
  }
}

// Places the window's client area and every control at the design's size for `dpi`, in Tahoma
// at the design's size, or at the largest smaller one at which every caption fits its room (a
// font that stands in for Tahoma may run wider).
void TMainWindow::ApplyDpi(UINT dpi) {
  const int scale = static_cast<int>(dpi);
  for (int height = kControlFontHeight;; --height) {
    control_font_.Reset(CreateTahoma(height, dpi, false));
    if (height <= kControlFontHeight * 2 / 3 ||
        std::all_of(std::begin(kFormDesign), std::end(kFormDesign), [&](const auto& design) {
          return !SizesToCaption(design) ||
                 CaptionWidth(ControlHandle(design.Id), control_font_.Get(), design, dpi) <=
                     ScaleToDpi(RoomOf(design).Width, scale);
        })) {
      break;
    }
  }
  note_font_.Reset(CreateTahoma(kControlFontHeight, dpi, true));
  RECT frame{0, 0, ScaleToDpi(kClientWidth, scale), ScaleToDpi(kClientHeight, scale)};
  AdjustWindowRectExForDpi(&frame, kWindowStyle, FALSE, kWindowExStyle, dpi);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const TControlDesign& design : kFormDesign) {
    HWND control = ControlHandle(design.Id);
    HFONT font = (design.Flags & kNote) != 0 ? note_font_.Get() : control_font_.Get();
    int width = ScaleToDpi(design.Width, scale);
    const int design_height = ScaleToDpi(design.Height, scale);
    int height = design_height;
    if (SizesToCaption(design)) {  // centred on the design's box where the text is taller
      const TControlRoom room = RoomOf(design);
      width = std::clamp(CaptionWidth(control, font, design, dpi), width,
                         ScaleToDpi(room.Width, scale));
      height = std::clamp(static_cast<int>(TextSize(control, font, design.Caption).cy), height,
                          ScaleToDpi(room.Height, scale));
    }
    SetWindowPos(control, nullptr, ScaleToDpi(design.Left, scale),
                 ScaleToDpi(design.Top, scale) - (height - design_height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

void TMainWindow::Show(int show_command) {
  form_.FormShow();
  ShowWindow(window_, show_command);
  UpdateWindow(window_);
  SetFocus(ControlHandle(TControlId::edSyslogServerIp));
}

bool TMainWindow::HandleDialogKeys(MSG& message) {
  return window_ != nullptr && IsDialogMessageW(window_, &message);
}

LRESULT CALLBACK TMainWindow::WindowProc(HWND window, UINT message, WPARAM w_param,
                                         LPARAM l_param) {
  auto* self = reinterpret_cast<TMainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, w_param, l_param);
  return self->OnMessage(message, w_param, l_param);
}

LRESULT TMainWindow::OnMessage(UINT message, WPARAM w_param, LPARAM l_param) {
  HWND window = window_;
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(w_param) == BN_CLICKED) {
        const int index = LOWORD(w_param) - kFirstControlId;
        if (index >= 0 && index < kControlCount) form_.Click(static_cast<TControlId>(index));
      }
      return 0;
    case DM_GETDEFID:  // Enter outside a push button presses Save
      return MAKELRESULT(ControlIdOf(TControlId::btSave), DC_HASDEFID);
    case WM_TIMER:
      if (w_param == kTimerId) form_.Timer1Timer();
      return 0;
    case WM_CTLCOLORSTATIC:
      return OnColorStatic(reinterpret_cast<HDC>(w_param), reinterpret_cast<HWND>(l_param));
    case WM_DPICHANGED: {
      const RECT* suggested = reinterpret_cast<const RECT*>(l_param);
      SetWindowPos(window, nullptr, suggested->left, suggested->top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      ApplyDpi(HIWORD(w_param));
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window, kTimerId);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      controls_.fill(nullptr);
      break;
  }
  return DefWindowProcW(window, message, w_param, l_param);
}

// Label4 in grey on white; the other labels and buttons on the window's button face.
LRESULT TMainWindow::OnColorStatic(HDC dc, HWND control) {
  if (control != ControlHandle(TControlId::Label4)) {
    return DefWindowProcW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                          reinterpret_cast<LPARAM>(control));
  }
  SetTextColor(dc, kNoteTextColor);
  SetBkColor(dc, RGB(255, 255, 255));
  return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
}

HWND TMainWindow::ControlHandle(TControlId control) const {
  return controls_[static_cast<size_t>(control)];
}

std::string TMainWindow::GetText(TControlId control) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr) return {};
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(handle)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(handle, text.data(), int(text.size()))));
  return WideToUtf8(text);
}

void TMainWindow::SetText(TControlId control, std::string_view text) {
  if (HWND handle = ControlHandle(control)) SetWindowTextW(handle, Utf8ToWide(text).c_str());
}

bool TMainWindow::GetChecked(TControlId control) {
  HWND handle = ControlHandle(control);
  return handle != nullptr && SendMessageW(handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK raises no BN_CLICKED; a radio button clears the rest of its group here.
void TMainWindow::SetChecked(TControlId control, bool checked) {
  HWND handle = ControlHandle(control);
  if (handle == nullptr) return;
  if (checked && DesignOf(control).Kind == TControlKind::RadioButton) {
    for (TControlId radio : {TControlId::rbDiskStatsPct, TControlId::rbDiskStatsValue}) {
      SendMessageW(ControlHandle(radio), BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
  SendMessageW(handle, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TMainWindow::SetEnabled(TControlId control, bool enabled) {
  if (HWND handle = ControlHandle(control)) EnableWindow(handle, enabled ? TRUE : FALSE);
}

void TMainWindow::SetCaption(std::string_view caption) {
  if (window_ != nullptr) SetWindowTextW(window_, Utf8ToWide(caption).c_str());
}

void TMainWindow::Close() {
  if (window_ != nullptr) DestroyWindow(window_);
}
