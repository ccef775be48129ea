#pragma once

#include <string>

#include "core/Settings.h"
#include "settings/FileSystem.h"

// LoadSettings and SaveSettings for a settings file that the caller names, so tests can choose
// the file and the file system. Same contracts as in SettingsStore.h.
bool LoadSettingsFrom(const std::string& path, TSettings& settings,
                      TFileSystem& files = SystemFileSystem());
bool SaveSettingsTo(const std::string& path, const TSettings& settings,
                    TFileSystem& files = SystemFileSystem());
