#pragma once

#include "core/Settings.h"
#include "system/Platform.h"

// Reads section "Config" of the settings file beside the program into `settings`. False when
// the file is missing, unreadable or has no such section; `settings` is then left as it was.
// The transport's keys (TSettings::Delivery) are read where the file has them; the others
// stay empty.
bool LoadSettings(TSettings& settings, const TPlatform& platform);

// Writes the eight keys into section "Config", and each transport key only where the file
// already has it (a file without them is saved as before), keeping every other section and
// key. On
// failure shows "Error saving settings" and returns false; the old file stays as it was.
bool SaveSettings(TSettings settings, const TPlatform& platform);
