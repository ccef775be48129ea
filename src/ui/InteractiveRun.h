#pragma once

#include "system/Platform.h"

// Opens the settings window as the main window and runs until it closes. Returns the exit code:
// 0 at a regular end, 1 when the window cannot be shown at all.
int RunInteractive(const TPlatform& platform);
