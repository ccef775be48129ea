#include "settings/SettingsStore.h"

#include "settings/IniFileEx.h"
#include "settings/SettingsPath.h"
#include "system/MessageBox.h"
#include "system/System.h"

namespace {

constexpr std::string_view kSection = "Config";

void ReadFields(TIniSection& section, TSettings& settings) {
  settings.SyslogServerIp = section.GetValue("SyslogServerIp").AsString();
  settings.SyslogServerPort = section.GetValue("SyslogServerPort").AsString();
  settings.BsdFormat = section.GetValue("BsdFormat").AsBoolean();
  settings.SendCpuPct = section.GetValue("SendCpuPct").AsBoolean();
  settings.SendDiskStats = section.GetValue("SendDiskStats").AsBoolean();
  settings.SendDiskPct = section.GetValue("SendDiskPct").AsBoolean();
  settings.SendSpaceAlert = section.GetValue("SendSpaceAlert").AsBoolean();
  settings.MinFreeSpacePct = section.GetValue("MinFreeSpacePct").AsInteger();
}

void WriteFields(TIniSection& section, const TSettings& settings) {
  section.GetValue("SyslogServerIp").SetAsString(settings.SyslogServerIp);
  section.GetValue("SyslogServerPort").SetAsString(settings.SyslogServerPort);
  section.GetValue("BsdFormat").SetAsBoolean(settings.BsdFormat);
  section.GetValue("SendCpuPct").SetAsBoolean(settings.SendCpuPct);
  section.GetValue("SendDiskStats").SetAsBoolean(settings.SendDiskStats);
  section.GetValue("SendDiskPct").SetAsBoolean(settings.SendDiskPct);
  section.GetValue("SendSpaceAlert").SetAsBoolean(settings.SendSpaceAlert);
  section.GetValue("MinFreeSpacePct").SetAsInteger(settings.MinFreeSpacePct);
}

bool SaveDocument(const std::string& path, const TSettings& settings, const TPlatform& platform) {
  if (path.empty()) return false;
  TIniFileEx document(path, platform.Files, platform.CodePage);
  // Something that is there but was not read completely (a file cut short by a read error, a
  // file too large, a FIFO, a device, a folder) would be replaced by the little that was read:
  // refuse instead and leave it alone.
  if (!document.Loaded && platform.Files.Exists(path)) return false;
  TIniSection* section = document.GetSectionByName(kSection);
  if (section == nullptr) section = &document.AddSection(std::make_unique<TIniSection>(kSection));
  WriteFields(*section, settings);
  return document.Save(path, false);
}

}  // namespace

bool LoadSettings(TSettings& settings, const TPlatform& platform) {
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (path.empty()) return false;
  TIniFileEx document(path, platform.Files, platform.CodePage);
  if (!document.Loaded) return false;
  TIniSection* section = document.GetSectionByName(kSection);
  if (section == nullptr) return false;
  ReadFields(*section, settings);
  return true;
}

bool SaveSettings(TSettings settings, const TPlatform& platform) {
  const std::string path = SettingsPathFor(platform.System.ModulePath());
  if (SaveDocument(path, settings, platform)) return true;
  platform.MessageBox.Show("Error saving settings", "Error!");
  return false;
}
