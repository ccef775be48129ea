#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "ui/InteractiveRun.h"
#include "ui/win32/MainWindow.h"

int RunInteractive(const TPlatform& platform) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // A top-level window without an owner has its own task-bar button.
  TMainWindow window(platform);
  if (!window.Create()) return 1;
  window.Show(SW_SHOWDEFAULT);
  MSG message;
  // The window can close inside a message box's own loop, which on Wine swallows WM_QUIT
  // instead of posting it again as Windows does: the window's state ends the loop too.
  while (window.IsOpen() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (window.HandleDialogKeys(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
