#pragma once

// The interactive run: starts the window toolkit, shows the settings window as the main
// window and runs the toolkit's message loop until that window closes. Returns the exit
// code: 0 when the window was shown and closed; 1 when no window could be shown (Linux: the
// window module or a display is missing), after one line on standard error says why.
int RunInteractive();
