#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "FakePlatform.h"
#include "core/AsciiText.h"
#include "settings/SettingsStore.h"

namespace {

const char kPath[] = "C:\\Tools\\prog.ini";

TSettings Sample() {
  TSettings s;
  s.SyslogServerIp = "127.0.0.1";
  s.SyslogServerPort = "514";
  s.SendCpuPct = true;
  s.SendDiskStats = true;
  s.SendDiskPct = true;
  s.MinFreeSpacePct = 10;
  return s;
}

const char kNineLines[] =
    "[Config]\r\nSYSLOGSERVERIP=127.0.0.1\r\nSYSLOGSERVERPORT=514\r\nBSDFORMAT=0\r\n"
    "SENDCPUPCT=1\r\nSENDDISKSTATS=1\r\nSENDDISKPCT=1\r\nSENDSPACEALERT=0\r\n"
    "MINFREESPACEPCT=10\r\n";

TEST(SettingsStore, LoadReadsSectionConfig) {
  TSettings untouched;
  untouched.SyslogServerIp = "caller's";
  untouched.MinFreeSpacePct = 77;
  const auto with = [](std::function<void(TSettings&)> change) {
    TSettings s;
    change(s);
    return s;
  };
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::optional<TSettings> loaded;  // none: false, record unchanged
  };
  const Case cases[] = {
      {"no file", std::nullopt, std::nullopt},
      {"header without values", "[Config]\r\n[Other]\r\nk=v", std::nullopt},
      {"byte-order mark before the header", "\xEF\xBB\xBF[Config]\r\nSyslogServerIp=h",
       std::nullopt},
      {"the nine lines", kNineLines, Sample()},
      {"keys in any case under [config]",
       "[config]\r\nsyslogserverip=h\r\nSYSLOGSERVERport= 1514 \r\nbsdFORMAT=true\r\n",
       with([](TSettings& s) {
         s.SyslogServerIp = "h", s.SyslogServerPort = "1514", s.BsdFormat = true;
       })},
      {"two Config sections", "[Config]\r\nSyslogServerIp=first\r\n[CONFIG]\r\nSendCpuPct=1",
       with([](TSettings& s) { s.SyslogServerIp = "first"; })},
      {"blanks around values", "[Config]\r\nSyslogServerIp =  host name  \r\n",
       with([](TSettings& s) { s.SyslogServerIp = "host name"; })},
      {"MinFreeSpacePct=abc", "[Config]\r\nMinFreeSpacePct=abc", TSettings{}},
      {"MinFreeSpacePct=$10", "[Config]\r\nMinFreeSpacePct=$10",
       with([](TSettings& s) { s.MinFreeSpacePct = 16; })},
      {"MinFreeSpacePct blank", "[Config]\r\nMinFreeSpacePct=  -5  ",
       with([](TSettings& s) { s.MinFreeSpacePct = -5; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    TFakeFileSystem& files = fake.Files;
    if (c.file) files.Files[kPath] = *c.file;
    TSettings settings = untouched;
    EXPECT_EQ(LoadSettings(settings, kPath, fake.Files, fake.CodePage), c.loaded.has_value());
    EXPECT_EQ(settings, c.loaded.value_or(untouched));
    EXPECT_EQ(files.Files.count(kPath) > 0, c.file.has_value());  // a load never writes
  }
}

TEST(SettingsStore, FlagsAreSetOnlyByOneAndTrue) {
  struct Case {
    const char* text;
    bool set;
  };
  const Case cases[] = {{"TRUE", true}, {"true", true}, {"1", true}, {"yes", false},
                        {"-1", false},  {"on", false},  {"", false}, {"0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TFakePlatform fake;
    TFakeFileSystem& files = fake.Files;
    files.Files[kPath] =
        std::string("[Config]\r\nBsdFormat=") + c.text + "\r\nSendDiskPct=" + c.text + "\r\n";
    TSettings settings;
    ASSERT_TRUE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(settings.BsdFormat, c.set);
    EXPECT_EQ(settings.SendDiskPct, c.set);
  }
}

TEST(SettingsStore, SaveUpdatesConfigAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    TSettings settings;
    std::string after;
  };
  TSettings padded = Sample();
  padded.SyslogServerIp = " host ";
  const Case cases[] = {
      {"no file", std::nullopt, Sample(), kNineLines},
      {"hand-written file keeps case, order and unknown keys",
       "# mine\r\n[Other]\r\nx = 1\r\n[Config]\r\nSendCpuPct=0\r\nSyslogServerIp=old\r\n"
       "Extra=keep me\r\n[Tail]\r\ny=2\r\n",
       Sample(),
       "[Other]\r\nx=1\r\n\r\n[Config]\r\nSendCpuPct=1\r\nSyslogServerIp=127.0.0.1\r\n"
       "Extra=keep me\r\nSYSLOGSERVERPORT=514\r\nBSDFORMAT=0\r\nSENDDISKSTATS=1\r\n"
       "SENDDISKPCT=1\r\nSENDSPACEALERT=0\r\nMINFREESPACEPCT=10\r\n\r\n[Tail]\r\ny=2\r\n"},
      {"empty header is dropped, a new Config goes last", "[Config]\r\n[Other]\r\nk=v\r\n",
       Sample(), std::string("[Other]\r\nk=v\r\n\r\n") + kNineLines},
      {"only the first of two Config sections changes",
       "[config]\r\nsyslogserverip=a\r\n[Config]\r\nSyslogServerIp=b\r\n", Sample(),
       "[config]\r\nsyslogserverip=127.0.0.1\r\nSYSLOGSERVERPORT=514\r\nBSDFORMAT=0\r\n"
       "SENDCPUPCT=1\r\nSENDDISKSTATS=1\r\nSENDDISKPCT=1\r\nSENDSPACEALERT=0\r\n"
       "MINFREESPACEPCT=10\r\n\r\n[Config]\r\nSyslogServerIp=b\r\n"},
      {"byte-order mark: a second Config is added", "\xEF\xBB\xBF[Config]\r\nk=v\r\n", Sample(),
       std::string("[__Default_Section__]\r\n\xEF\xBB\xBF[Config]=\r\nk=v\r\n\r\n") + kNineLines},
      {"blanks in texts are written", std::nullopt, padded,
       "[Config]\r\nSYSLOGSERVERIP= host \r\nSYSLOGSERVERPORT=514\r\nBSDFORMAT=0\r\n"
       "SENDCPUPCT=1\r\nSENDDISKSTATS=1\r\nSENDDISKPCT=1\r\nSENDSPACEALERT=0\r\n"
       "MINFREESPACEPCT=10\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    TFakeFileSystem& files = fake.Files;
    if (c.before) files.Files[kPath] = *c.before;
    EXPECT_TRUE(SaveSettings(c.settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(files.Files, (std::map<std::string, std::string>{{kPath, c.after}}));
    TSettings back;
    ASSERT_TRUE(LoadSettings(back, kPath, fake.Files, fake.CodePage));
    TSettings expected = c.settings;
    expected.SyslogServerIp = std::string(Trim(expected.SyslogServerIp));
    EXPECT_EQ(back, expected);
  }
}

// The transport's keys are read where the file has them and written back only there: a file
// without them loads and saves exactly as before, whatever the record carries.
TEST(SettingsStore, TransportKeysAreReadAndWrittenOnlyWhereTheFileHasThem) {
  TDeliverySettings tls;
  tls.Transport = "TLS";
  tls.TcpFraming = "lf";
  tls.TlsCaFile = "/etc/ssl/ca.pem";
  tls.TlsServerName = "logs.example.com";
  tls.TlsPinSha256 = "sha256:AB:cd";
  tls.TlsClientCert = "C:\\Keys\\pc01.p12";
  tls.TlsClientCertStore = "CN=PC01";
  tls.TlsInsecure = true;
  tls.FailoverServers = "logs2.example:6514, [2001:db8::7]:6514";
  const std::string all_keys =
      "transport=TLS\r\nTcpFraming=lf\r\nTLSCAFILE=/etc/ssl/ca.pem\r\n"
      "TlsServerName=logs.example.com\r\nTlsPinSha256=sha256:AB:cd\r\n"
      "TlsClientCert=C:\\Keys\\pc01.p12\r\ntlsclientcertstore=CN=PC01\r\nTlsInsecure=yes\r\n";
  TDeliverySettings transport_only;
  transport_only.Transport = "tcp";
  TDeliverySettings insecure_true;
  insecure_true.TlsInsecure = true;
  TDeliverySettings failover_only;
  failover_only.FailoverServers = "192.0.2.7:514";
  TDeliverySettings misspelt;
  misspelt.Transport = "tsl";
  struct Case {
    const char* name;
    std::string file;          // after the nine lines
    TDeliverySettings loaded;  // what Load gives
    TDeliverySettings saved;   // what the record carries into Save
    std::string after;         // after the nine lines
  };
  TDeliverySettings tls_as_read = tls;
  tls_as_read.TlsInsecure = false;  // "yes" is no flag
  tls_as_read.FailoverServers.clear();
  const Case cases[] = {
      {"no keys: none read, none written", "", {}, tls, ""},
      {"every key, in its own case and place", all_keys, tls_as_read, tls,
       "transport=TLS\r\nTcpFraming=lf\r\nTLSCAFILE=/etc/ssl/ca.pem\r\n"
       "TlsServerName=logs.example.com\r\nTlsPinSha256=sha256:AB:cd\r\n"
       "TlsClientCert=C:\\Keys\\pc01.p12\r\ntlsclientcertstore=CN=PC01\r\nTlsInsecure=1\r\n"},
      {"only the key the file has is written", "Transport=tcp\r\n", transport_only, tls,
       "Transport=TLS\r\n"},
      {"an emptied text stays as an empty key",
       "Transport=tcp\r\n",
       transport_only,
       {},
       "Transport=\r\n"},
      {"TlsInsecure=TRUE", "TlsInsecure=TRUE\r\n", insecure_true, {}, "TlsInsecure=0\r\n"},
      {"FailoverServers read and written back where the file has it",
       "FAILOVERSERVERS=192.0.2.7:514\r\n", failover_only, tls,
       "FAILOVERSERVERS=logs2.example:6514, [2001:db8::7]:6514\r\n"},
      // A typing error must not be undone by a later line: "tsl" stays a settings error.
      {"a key written twice: the first counts, and only it is written",
       "Transport=tsl\r\nTRANSPORT=udp\r\n", misspelt, misspelt,
       "Transport=tsl\r\nTRANSPORT=udp\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    fake.Files.Files[kPath] = kNineLines + c.file;
    TSettings settings;
    ASSERT_TRUE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(settings.Delivery, c.loaded);
    TSettings expected = Sample();
    expected.Delivery = c.loaded;
    EXPECT_EQ(settings, expected);
    settings.Delivery = c.saved;
    EXPECT_TRUE(SaveSettings(settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(fake.Files.Files[kPath], kNineLines + c.after);
  }
  TFakePlatform fake;  // a new file gets the eight keys only
  TSettings settings = Sample();
  settings.Delivery = tls;
  EXPECT_TRUE(SaveSettings(settings, kPath, fake.Files, fake.CodePage));
  EXPECT_EQ(fake.Files.Files[kPath], kNineLines);
}

// The memory and service keys behave like the transport's: read where the file has them,
// written back only there, so a file without them saves byte for byte as before.
TEST(SettingsStore, ContentKeysAreReadAndWrittenOnlyWhereTheFileHasThem) {
  struct TContent {
    bool mem = false;
    std::string services;
  };
  struct Case {
    const char* name;
    std::string file;  // after the nine lines
    TContent loaded;
    TContent saved;
    std::string after;  // after the nine lines
  };
  const TContent both{true, "Spooler, W32Time"};
  const Case cases[] = {
      {"no keys: none read, none written", "", {}, both, ""},
      {"both keys, in their own case",
       "sendmempct=1\r\nWATCHSERVICES=cron,ssh\r\n",
       {true, "cron,ssh"},
       both,
       "sendmempct=1\r\nWATCHSERVICES=Spooler, W32Time\r\n"},
      {"the flag alone", "SendMemPct=1\r\n", {true, ""}, {false, "x"}, "SendMemPct=0\r\n"},
      {"the names alone, emptied",
       "WatchServices=cron\r\n",
       {false, "cron"},
       {},
       "WatchServices=\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    fake.Files.Files[kPath] = kNineLines + c.file;
    TSettings settings;
    settings.WatchServices = "caller's";  // a file without the key clears it
    ASSERT_TRUE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
    TSettings expected = Sample();
    expected.SendMemPct = c.loaded.mem;
    expected.WatchServices = c.loaded.services;
    EXPECT_EQ(settings, expected);
    settings.SendMemPct = c.saved.mem;
    settings.WatchServices = c.saved.services;
    EXPECT_TRUE(SaveSettings(settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(fake.Files.Files[kPath], kNineLines + c.after);
  }
}

TEST(SettingsStore, FailedSaveShowsTheBoxAndLeavesTheFile) {
  const char kOld[] = "[Config]\r\nSyslogServerIp=old\r\n";
  struct Case {
    const char* name;
    std::function<void(TFakeFileSystem&)> fault;
  };
  const Case cases[] = {
      {"disk full part-way", [](TFakeFileSystem& f) { f.WriteFailsAfter = 20; }},
      {"flush fails", [](TFakeFileSystem& f) { f.FlushFails = true; }},
      {"read-only file", [](TFakeFileSystem& f) { f.ReadOnlyFiles.insert(kPath); }},
      {"read-only folder and file",
       [](TFakeFileSystem& f) { f.FolderReadOnly = true, f.ReadOnlyFiles.insert(kPath); }},
      {"file exists but cannot be read",
       [](TFakeFileSystem& f) { f.UnreadableFiles.insert(kPath), f.ReadFailsAfter = 10; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    TFakeFileSystem& files = fake.Files;
    files.Files[kPath] = kOld;
    c.fault(files);
    EXPECT_FALSE(SaveSettings(Sample(), kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(files.Files, (std::map<std::string, std::string>{{kPath, kOld}}));
  }
}

TEST(SettingsStore, ReadOnlyFolderWithAWritableFileSavesInPlace) {
  TFakePlatform fake;
  fake.Files.Files[kPath] = "[Other]\r\nk=v\r\n";
  fake.Files.FolderReadOnly = true;
  EXPECT_TRUE(SaveSettings(Sample(), kPath, fake.Files, fake.CodePage));
  EXPECT_EQ(fake.Files.Files, (std::map<std::string, std::string>{
                                  {kPath, std::string("[Other]\r\nk=v\r\n\r\n") + kNineLines}}));
  EXPECT_EQ(fake.Files.InPlaceWrites, 1);
}

// Only a regular file of at most 1 MiB is a settings file: anything else there loads as no
// settings and is never replaced.
TEST(SettingsStore, NothingButASettingsFileIsLoadedOrReplaced) {
  const std::string at_limit = "[Config]\r\nSyslogServerIp=h\r\n[Pad]\r\np=";
  const std::string full = at_limit + std::string((1 << 20) - at_limit.size(), 'x');
  struct Case {
    const char* name;
    std::function<void(TFakeFileSystem&)> prepare;
  };
  const Case cases[] = {
      {"FIFO, device or folder", [](TFakeFileSystem& f) { f.Others.insert(kPath); }},
      {"device behind a link",
       [](TFakeFileSystem& f) { f.Links[kPath] = "/dev/null", f.Others.insert("/dev/null"); }},
      {"file one byte over 1 MiB", [&](TFakeFileSystem& f) { f.Files[kPath] = full + "x"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    c.prepare(fake.Files);
    const auto others = fake.Files.Others;
    const auto files = fake.Files.Files;
    TSettings settings = Sample();
    EXPECT_FALSE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(settings, Sample());
    EXPECT_FALSE(SaveSettings(TSettings{}, kPath, fake.Files, fake.CodePage));
    EXPECT_EQ(fake.Files.Others, others);
    EXPECT_EQ(fake.Files.Files, files);
  }
  TFakePlatform fake;  // exactly 1 MiB is still a settings file
  fake.Files.Files[kPath] = full;
  TSettings settings;
  EXPECT_TRUE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
  EXPECT_EQ(settings.SyslogServerIp, "h");
}

// A line break typed or pasted into a text would end the line in the file: "[Pasted]" would
// become a section that takes every later key. Such a save fails and writes nothing.
TEST(SettingsStore, TextWithALineBreakIsNeverWritten) {
  struct Case {
    const char* name;
    std::function<void(TSettings&)> change;
  };
  const Case cases[] = {
      {"CR LF and a header in the server",
       [](TSettings& s) { s.SyslogServerIp = "h\r\n[Pasted]\r\nx=1"; }},
      {"LF at the end of the port", [](TSettings& s) { s.SyslogServerPort = "514\n"; }},
      {"lone CR", [](TSettings& s) { s.SyslogServerIp = "a\rb"; }},
      {"Ctrl-Z, which ends the file for the reader",
       [](TSettings& s) { s.SyslogServerIp = "a\x1A"; }},
  };
  for (const Case& c : cases) {
    for (const bool exists : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (exists ? ", file exists" : ", no file"));
      TFakePlatform fake;
      if (exists) fake.Files.Files[kPath] = kNineLines;
      TSettings settings = Sample();
      c.change(settings);
      EXPECT_FALSE(SaveSettings(settings, kPath, fake.Files, fake.CodePage));
      const std::map<std::string, std::string> before{{kPath, kNineLines}};
      EXPECT_EQ(fake.Files.Files, exists ? before : decltype(before){});
      EXPECT_EQ(fake.Files.TempFilesCreated, 0);
    }
  }
}

TEST(SettingsStore, UnreadableFileFailsTheLoadWithoutABox) {
  TFakePlatform fake;
  TFakeFileSystem& files = fake.Files;
  files.Files[kPath] = "[Config]\r\nSyslogServerIp=x\r\n";
  files.UnreadableFiles.insert(kPath);
  files.ReadFailsAfter = 1000;  // all bytes arrive, then the read reports an error
  TSettings settings;
  EXPECT_FALSE(LoadSettings(settings, kPath, fake.Files, fake.CodePage));
  EXPECT_EQ(settings, TSettings{});
}

}  // namespace
