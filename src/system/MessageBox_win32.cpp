#include <windows.h>

#include "system/MessageBox_platform.h"
#include "system/WideText.h"

void ShowPlatformMessageBox(std::string_view text, std::string_view caption) {
  // No owner window: the box is modal to nothing, so the settings window stays usable.
  MessageBoxW(nullptr, Utf8ToWide(text).c_str(), Utf8ToWide(caption).c_str(), MB_OK);
}
