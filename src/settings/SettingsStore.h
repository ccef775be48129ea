#pragma once

#include <string>

#include "core/Settings.h"

class TFileSystem;
class TCodePage;

// Reads section "Config" of the settings file at `path` (SettingsPathFor the program) into
// `settings`. False when the file is missing, unreadable or has no such section; `settings` is
// then left as it was. `code_page` is the file's 8-bit character set. The transport's keys
// (TSettings::Delivery) are read where the file has them; the others stay empty.
bool LoadSettings(TSettings& settings, const std::string& path, TFileSystem& files,
                  TCodePage& code_page);

// Writes the eight keys into section "Config" of the file at `path`, and each transport key only
// where the file already has it (a file without them is saved as before), keeping every other
// section and key. False when the file was not written (the caller shows "Error saving settings");
// the old file then stays as it was.
bool SaveSettings(const TSettings& settings, const std::string& path, TFileSystem& files,
                  TCodePage& code_page);
