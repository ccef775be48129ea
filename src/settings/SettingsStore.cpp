#include "settings/SettingsStore.h"

#include "settings/FileSystem.h"
#include "settings/IniFileEx.h"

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

}  // namespace

bool LoadSettings(TSettings& settings, const std::string& path, TFileSystem& files,
                  TCodePage& code_page) {
  if (path.empty()) return false;
  TIniFileEx document(path, files, code_page);
  if (!document.Loaded) return false;
  TIniSection* section = document.GetSectionByName(kSection);
  if (section == nullptr) return false;
  ReadFields(*section, settings);
  return true;
}

bool SaveSettings(const TSettings& settings, const std::string& path, TFileSystem& files,
                  TCodePage& code_page) {
  if (path.empty()) return false;
  TIniFileEx document(path, files, code_page);
  // Something that is there but was not read completely (a file cut short by a read error, a
  // file too large, a FIFO, a device, a folder) would be replaced by the little that was read:
  // refuse instead and leave it alone.
  if (!document.Loaded && files.Exists(path)) return false;
  TIniSection* section = document.GetSectionByName(kSection);
  if (section == nullptr) section = &document.AddSection(std::make_unique<TIniSection>(kSection));
  WriteFields(*section, settings);
  return document.Save(path, false);
}
