#include "settings/SettingsStore.h"

#include "core/AsciiText.h"
#include "settings/FileSystem.h"
#include "settings/IniFileEx.h"

namespace {

constexpr std::string_view kSection = "Config";

// The transport's keys, each only where the file has it: a file without them reads as one
// UDP datagram and saves exactly as before (TSettings::Delivery).
constexpr std::string_view kTransport = "Transport";
constexpr std::string_view kTcpFraming = "TcpFraming";
constexpr std::string_view kTlsCaFile = "TlsCaFile";
constexpr std::string_view kTlsServerName = "TlsServerName";
constexpr std::string_view kTlsPinSha256 = "TlsPinSha256";
constexpr std::string_view kTlsClientCert = "TlsClientCert";
constexpr std::string_view kTlsClientCertStore = "TlsClientCertStore";
constexpr std::string_view kTlsInsecure = "TlsInsecure";
constexpr std::string_view kFailoverServers = "FailoverServers";
// The opt-in content keys, likewise only where the file has them.
constexpr std::string_view kSendMemPct = "SendMemPct";
constexpr std::string_view kWatchServices = "WatchServices";

// The first value of that name (ASCII case ignored), or null; unlike GetValue never adds one.
TIniValue* ExistingValue(const TIniSection& section, std::string_view name) {
  for (int i = 0; i < section.Count(); ++i) {
    TIniValue* value = section.ValueByIndex(i);
    if (SameTextAscii(value->Name, name)) return value;
  }
  return nullptr;
}

void ReadText(const TIniSection& section, std::string_view name, std::string& text) {
  if (const TIniValue* value = ExistingValue(section, name)) text = value->AsString();
}

void WriteText(const TIniSection& section, std::string_view name, const std::string& text) {
  if (TIniValue* value = ExistingValue(section, name)) value->SetAsString(text);
}

void ReadDelivery(const TIniSection& section, TDeliverySettings& delivery) {
  delivery = TDeliverySettings{};
  ReadText(section, kTransport, delivery.Transport);
  ReadText(section, kTcpFraming, delivery.TcpFraming);
  ReadText(section, kTlsCaFile, delivery.TlsCaFile);
  ReadText(section, kTlsServerName, delivery.TlsServerName);
  ReadText(section, kTlsPinSha256, delivery.TlsPinSha256);
  ReadText(section, kTlsClientCert, delivery.TlsClientCert);
  ReadText(section, kTlsClientCertStore, delivery.TlsClientCertStore);
  if (const TIniValue* value = ExistingValue(section, kTlsInsecure)) {
    delivery.TlsInsecure = value->AsBoolean();
  }
  ReadText(section, kFailoverServers, delivery.FailoverServers);
}

void WriteDelivery(const TIniSection& section, const TDeliverySettings& delivery) {
  WriteText(section, kTransport, delivery.Transport);
  WriteText(section, kTcpFraming, delivery.TcpFraming);
  WriteText(section, kTlsCaFile, delivery.TlsCaFile);
  WriteText(section, kTlsServerName, delivery.TlsServerName);
  WriteText(section, kTlsPinSha256, delivery.TlsPinSha256);
  WriteText(section, kTlsClientCert, delivery.TlsClientCert);
  WriteText(section, kTlsClientCertStore, delivery.TlsClientCertStore);
  if (TIniValue* value = ExistingValue(section, kTlsInsecure)) {
    value->SetAsBoolean(delivery.TlsInsecure);
  }
  WriteText(section, kFailoverServers, delivery.FailoverServers);
}

void ReadContent(const TIniSection& section, TSettings& settings) {
  settings.SendMemPct = false;
  settings.WatchServices.clear();
  if (const TIniValue* value = ExistingValue(section, kSendMemPct)) {
    settings.SendMemPct = value->AsBoolean();
  }
  ReadText(section, kWatchServices, settings.WatchServices);
}

void WriteContent(const TIniSection& section, const TSettings& settings) {
  if (TIniValue* value = ExistingValue(section, kSendMemPct)) {
    value->SetAsBoolean(settings.SendMemPct);
  }
  WriteText(section, kWatchServices, settings.WatchServices);
}

void ReadFields(TIniSection& section, TSettings& settings) {
  settings.SyslogServerIp = section.GetValue("SyslogServerIp").AsString();
  settings.SyslogServerPort = section.GetValue("SyslogServerPort").AsString();
  settings.BsdFormat = section.GetValue("BsdFormat").AsBoolean();
  settings.SendCpuPct = section.GetValue("SendCpuPct").AsBoolean();
  settings.SendDiskStats = section.GetValue("SendDiskStats").AsBoolean();
  settings.SendDiskPct = section.GetValue("SendDiskPct").AsBoolean();
  settings.SendSpaceAlert = section.GetValue("SendSpaceAlert").AsBoolean();
  settings.MinFreeSpacePct = section.GetValue("MinFreeSpacePct").AsInteger();
  ReadDelivery(section, settings.Delivery);
  ReadContent(section, settings);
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
  WriteDelivery(section, settings.Delivery);
  WriteContent(section, settings);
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
