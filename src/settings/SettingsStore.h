#pragma once

#include "core/Settings.h"
#include "system/Platform.h"

// Reads section "Config" of the settings file beside the program into `settings`. False when
// the file is missing, unreadable or has no such section; `settings` is then left as it was.
bool LoadSettings(TSettings& settings, const TPlatform& platform);

// Writes the eight keys into section "Config", keeping every other section and key. On
// failure shows "Error saving settings" and returns false; the old file stays as it was.
bool SaveSettings(TSettings settings, const TPlatform& platform);
