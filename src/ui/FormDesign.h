#pragma once

// The settings window's design: every control with its caption, place and initial state.
// Plain data only, so the Win32 view and the GTK module build the same window from it.
// Places and sizes are pixels at 120 dpi; views scale them to the screen's pixel density.

enum class TControlId : int {
  edSyslogServerIp,
  edSyslogServerPort,
  cbBsdFormat,
  cbSendCpuStats,
  cbSendDiskStats,
  rbDiskStatsPct,
  rbDiskStatsValue,
  cbFreeSpaceAlert,
  edFreeSpaceAlert,
  btTest,
  btSave,
  btClose,
  Label1,
  Label3,
  Label2,
  Label4,
};

enum class TControlKind : int { Edit, CheckBox, RadioButton, Button, Label };

// Flags of TControlDesign::Flags.
enum : unsigned {
  kChecked = 1u << 0,        // check box checked or radio button selected at creation
  kDisabled = 1u << 1,       // disabled at creation
  kTabStop = 1u << 2,        // reached with the Tab key
  kDefaultButton = 1u << 3,  // Enter presses it unless another button has the focus
  kGroupStart = 1u << 4,     // first radio button of its group
  kNote = 1u << 5,           // centred grey italics on white, fixed size
};

struct TControlDesign {
  TControlId Id;
  TControlKind Kind;
  const char* Name;
  const char* Caption;  // UTF-8
  int Left, Top, Width, Height;
  unsigned Flags;
};

inline constexpr int kDesignDpi = 120;
inline constexpr int kClientWidth = 594;
inline constexpr int kClientHeight = 349;
inline constexpr int kWindowFontHeight = 13;   // Tahoma, 8 points at 120 dpi
inline constexpr int kControlFontHeight = 17;  // Tahoma, 10 points at 120 dpi
inline constexpr int kTimerIntervalMs = 1000;
inline constexpr const char kWindowCaption[] = "Vitalcaster 1.0";
inline constexpr const char kFontFamily[] = "Tahoma";

// Controls in tab order, then the labels.
inline constexpr TControlDesign kFormDesign[] = {
    {TControlId::edSyslogServerIp, TControlKind::Edit, "edSyslogServerIp", "127.0.0.1", 160, 13,
     273, 29, kTabStop},
    {TControlId::edSyslogServerPort, TControlKind::Edit, "edSyslogServerPort", "514", 520, 13, 65,
     29, kTabStop},
    {TControlId::cbBsdFormat, TControlKind::CheckBox, "cbBsdFormat",
     "BSD style (old syslog msg format)", 16, 68, 297, 17, kTabStop},
    {TControlId::cbSendCpuStats, TControlKind::CheckBox, "cbSendCpuStats", "Send CPU load", 16, 108,
     169, 17, kTabStop},
    {TControlId::cbSendDiskStats, TControlKind::CheckBox, "cbSendDiskStats",
     "Send logical volumes usage", 16, 148, 241, 17, kTabStop},
    {TControlId::rbDiskStatsPct, TControlKind::RadioButton, "rbDiskStatsPct", "Free space (%)", 56,
     188, 145, 17, kChecked | kDisabled | kTabStop | kGroupStart},
    {TControlId::rbDiskStatsValue, TControlKind::RadioButton, "rbDiskStatsValue",
     "Free/Total space (GB)", 56, 220, 201, 17, kDisabled},
    {TControlId::cbFreeSpaceAlert, TControlKind::CheckBox, "cbFreeSpaceAlert",
     "Min free space alert at", 313, 148, 201, 17, kTabStop},
    {TControlId::edFreeSpaceAlert, TControlKind::Edit, "edFreeSpaceAlert", "10", 520, 142, 42, 29,
     kTabStop},
    {TControlId::btTest, TControlKind::Button, "btTest", "Test", 8, 260, 89, 35, kTabStop},
    {TControlId::btSave, TControlKind::Button, "btSave", "Save", 392, 260, 89, 35,
     kTabStop | kDefaultButton},
    {TControlId::btClose, TControlKind::Button, "btClose", "Close", 496, 260, 89, 35, kTabStop},
    {TControlId::Label1, TControlKind::Label, "Label1", "Syslog Server's IP", 16, 16, 131, 21, 0},
    {TControlId::Label3, TControlKind::Label, "Label3", "Port", 472, 16, 44, 21, 0},
    {TControlId::Label2, TControlKind::Label, "Label2", "%", 568, 145, 17, 21, 0},
    {TControlId::Label4, TControlKind::Label, "Label4",
     "Use \"run\" command line parameter for batch mode", 8, 313, 577, 24, kNote},
};

inline constexpr int kControlCount = sizeof(kFormDesign) / sizeof(kFormDesign[0]);

// The design of `id`; the table is indexed by the enumeration.
inline constexpr const TControlDesign& DesignOf(TControlId id) {
  return kFormDesign[static_cast<int>(id)];
}

// A length at 120 dpi scaled to `dpi`, rounded to the nearest pixel.
inline constexpr int ScaleToDpi(int length, int dpi) {
  return (length * dpi + kDesignDpi / 2) / kDesignDpi;
}

// The most a control may take when a view sizes it to its text (pixels at 120 dpi): rightwards
// up to the next control on its row or the right margin, and centred on its own box up to the
// nearest control above or below or the window's edge. Controls kept within their rooms never
// overlap.
struct TControlRoom {
  int Width, Height;
};

inline constexpr int kRoomGap = 4;                              // between two controls
inline constexpr int kRightMargin = kClientWidth - (520 + 65);  // as the port box leaves

inline constexpr TControlRoom RoomOf(const TControlDesign& design) {
  const int bottom = design.Top + design.Height, right = design.Left + design.Width;
  int right_limit = kClientWidth - kRightMargin;
  int above = design.Top, below = kClientHeight - bottom;
  for (const TControlDesign& other : kFormDesign) {
    if (&other == &design) continue;
    const bool same_row = other.Top < bottom && design.Top < other.Top + other.Height;
    const bool same_column = other.Left < right && design.Left < other.Left + other.Width;
    if (same_row && other.Left >= right && other.Left - kRoomGap < right_limit) {
      right_limit = other.Left - kRoomGap;
    }
    if (same_column && other.Top >= bottom && other.Top - bottom - kRoomGap < below) {
      below = other.Top - bottom - kRoomGap;
    }
    if (same_column && other.Top + other.Height <= design.Top &&
        design.Top - (other.Top + other.Height) - kRoomGap < above) {
      above = design.Top - (other.Top + other.Height) - kRoomGap;
    }
  }
  const int width = right_limit - design.Left;
  const int height = design.Height + 2 * (above < below ? above : below);
  return {width > design.Width ? width : design.Width, height};
}
