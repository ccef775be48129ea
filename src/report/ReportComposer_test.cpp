#include "report/ReportComposer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Volume {
  char letter;
  int32_t free_gb;
  int32_t total_gb;
};

struct Case {
  const char* name;
  bool bsd = false;
  bool cpu = false;
  bool disk = false;
  bool pct = false;
  bool alert = false;
  int32_t threshold = 0;
  std::initializer_list<Volume> volumes = {{'C', 45, 100}, {'D', 120, 931}};
  long double cpu_load = 12.3456;
  const char* separator = ".";
  TDateTime local_time = {2026, 12, 14, 8, 28, 46, 123};
  int64_t utc_offset = 3600;
  const char* host = "PC01";
  const char* expected = "";
};

TReportInput InputFor(const Case& c) {
  TReportInput input;
  input.ReportSettings.BsdFormat = c.bsd;
  input.ReportSettings.SendCpuPct = c.cpu;
  input.ReportSettings.SendDiskStats = c.disk;
  input.ReportSettings.SendDiskPct = c.pct;
  input.ReportSettings.SendSpaceAlert = c.alert;
  input.ReportSettings.MinFreeSpacePct = c.threshold;
  input.ReportSettings.SyslogServerIp = "ignored.example";  // the composer never reads it
  input.CpuLoad = c.cpu_load;
  input.DecimalSeparator = c.separator;
  for (const Volume& v : c.volumes) {
    TVolumeUsage& entry = input.Volumes[static_cast<size_t>(v.letter - 'A')];
    entry.Valid = true;
    entry.FreeGB = v.free_gb;
    entry.TotalGB = v.total_gb;
  }
  input.LocalTime = c.local_time;
  input.UtcOffsetSeconds = c.utc_offset;
  input.HostName = c.host;
  return input;
}

TEST(ReportComposer, ComposesEveryFormAndContentMix) {
  // One case a row or two, aligned by hand: easier to scan than one designator a line.
  // clang-format off
  const Case cases[] = {
      // The worked examples, byte for byte.
      {.name = "bsd cpu and percent entries",
       .bsd = true,
       .cpu = true,
       .disk = true,
       .pct = true,
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:"
                   "{\"cpuLoad\":\"12.35%\",\"drv_C\":\"45.00%\",\"drv_D\":\"12.89%\"}"},
      {.name = "rfc5424 cpu and percent entries",
       .cpu = true,
       .disk = true,
       .pct = true,
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[diskstats$123456 drv=\"C:45.00%\" drv=\"D:12.89%\"]"
                   "[cpustats$123456 cpuLoad=\"12.35%\"] Host is alive"},
      {.name = "rfc5424 whole gigabytes with alert",
       .cpu = true,
       .disk = true,
       .alert = true,
       .threshold = 50,
       .expected = "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[diskstats$123456 drv=\"C:45/100\" drv=\"D:120/931\"]"
                   "[cpustats$123456 cpuLoad=\"12.35%\"] Low disk space"},
      {.name = "bsd whole gigabytes with alert",
       .bsd = true,
       .cpu = true,
       .disk = true,
       .alert = true,
       .threshold = 50,
       .expected = "<161>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"12.35%\","
                   "\"drv_C\":\"45/100\",\"drv_D\":\"120/931\",\"alert\":\"Low disk space\"}"},
      {.name = "bsd alert only",
       .bsd = true,
       .alert = true,
       .threshold = 50,
       .expected = "<161>Dec 14 08:28:46 PC01 vitalcaster:{\"alert\":\"Low disk space\"}"},
      {.name = "rfc5424 alert only",
       .alert = true,
       .threshold = 50,
       .expected = "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Low disk space"},
      {.name = "bsd no content",
       .bsd = true,
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster: Host is alive"},
      {.name = "rfc5424 no content",
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},

      // The decimal separator of the user's locale; timestamps do not follow it.
      {.name = "bsd comma separator",
       .bsd = true,
       .cpu = true,
       .disk = true,
       .pct = true,
       .separator = ",",
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:"
                   "{\"cpuLoad\":\"12,35%\",\"drv_C\":\"45,00%\",\"drv_D\":\"12,89%\"}"},
      {.name = "rfc5424 comma separator",
       .cpu = true,
       .separator = ",",
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[cpustats$123456 cpuLoad=\"12,35%\"] Host is alive"},

      // The strict threshold, and the unrounded extended-precision share.
      {.name = "share equal to threshold",
       .alert = true,
       .threshold = 25,
       .volumes = {{'C', 25, 100}},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "share below threshold",
       .alert = true,
       .threshold = 26,
       .volumes = {{'C', 25, 100}},
       .expected = "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Low disk space"},
      {.name = "53 of 100 lies just below 53",
       .bsd = true,
       .disk = true,
       .pct = true,
       .alert = true,
       .threshold = 53,
       .volumes = {{'C', 53, 100}},
       .expected = "<161>Dec 14 08:28:46 PC01 vitalcaster:"
                   "{\"drv_C\":\"53.00%\",\"alert\":\"Low disk space\"}"},
      {.name = "106 of 200 lies just below 53",
       .alert = true,
       .threshold = 53,
       .volumes = {{'E', 106, 200}},
       .expected = "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Low disk space"},

      // Two-decimal rounding of the load.
      {.name = "load 0.125",
       .bsd = true,
       .cpu = true,
       .cpu_load = 0.125,
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"0.13%\"}"},
      {.name = "load 2.675",
       .bsd = true,
       .cpu = true,
       .cpu_load = 2.675,
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"2.67%\"}"},
      {.name = "negative load keeps its sign",
       .cpu = true,
       .cpu_load = -1.5,
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[cpustats$123456 cpuLoad=\"-1.50%\"] Host is alive"},

      // UTC conversion across midnight, month and year ends; BSD shows local time.
      {.name = "rfc5424 across the year end",
       .local_time = {2027, 1, 1, 0, 30, 0, 0},
       .utc_offset = 7200,
       .expected = "<166>1 2026-12-31T22:30:00.000Z PC01 vitalcaster - - - Host is alive"},
      {.name = "bsd keeps local time at the year end",
       .bsd = true,
       .local_time = {2027, 1, 1, 0, 30, 0, 0},
       .utc_offset = 7200,
       .expected = "<166>Jan 01 00:30:00 PC01 vitalcaster: Host is alive"},
      {.name = "rfc5424 west of Greenwich into the next day",
       .local_time = {2024, 2, 28, 20, 15, 1, 7},
       .utc_offset = -5 * 3600 - 1800,
       .expected = "<166>1 2024-02-29T01:45:01.007Z PC01 vitalcaster - - - Host is alive"},

      // Volume rules.
      {.name = "disk stats without valid volumes",
       .cpu = true,
       .disk = true,
       .pct = true,
       .volumes = {},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[cpustats$123456 cpuLoad=\"12.35%\"] Host is alive"},
      {.name = "disk stats without valid volumes or cpu",
       .disk = true,
       .volumes = {},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "bsd disk stats without valid volumes",
       .bsd = true,
       .disk = true,
       .volumes = {},
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster: Host is alive"},
      {.name = "several volumes under the threshold give one alert",
       .bsd = true,
       .alert = true,
       .threshold = 90,
       .volumes = {{'C', 1, 100}, {'D', 2, 100}, {'Z', 3, 100}},
       .expected = "<161>Dec 14 08:28:46 PC01 vitalcaster:{\"alert\":\"Low disk space\"}"},
      {.name = "threshold 0 never alerts",
       .alert = true,
       .threshold = 0,
       .volumes = {{'C', 0, 100}},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "negative threshold never alerts",
       .alert = true,
       .threshold = -5,
       .volumes = {{'C', 0, 100}},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "threshold above 100 alerts on a full volume",
       .alert = true,
       .threshold = 101,
       .volumes = {{'C', 100, 100}},
       .expected = "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Low disk space"},
      {.name = "threshold above 100 without valid volumes",
       .alert = true,
       .threshold = 101,
       .volumes = {},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "truncated gigabytes",
       .bsd = true,
       .disk = true,
       .volumes = {{'F', 0, 1}},
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"drv_F\":\"0/1\"}"},
      {.name = "truncated gigabytes in percent",
       .bsd = true,
       .disk = true,
       .pct = true,
       .volumes = {{'F', 0, 1}},
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"drv_F\":\"0.00%\"}"},
      {.name = "volume entries run A to Z",
       .bsd = true,
       .disk = true,
       .volumes = {{'Z', 1, 2}, {'A', 3, 4}, {'M', 5, 6}},
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:"
                   "{\"drv_A\":\"3/4\",\"drv_M\":\"5/6\",\"drv_Z\":\"1/2\"}"},

      // A valid volume of 0 whole gigabytes has no free share: no alert, no percent entry.
      {.name = "zero total raises no alert",
       .alert = true,
       .threshold = 101,
       .volumes = {{'C', 0, 0}},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive"},
      {.name = "zero total has no percent entry",
       .disk = true,
       .pct = true,
       .volumes = {{'C', 0, 0}, {'D', 1, 2}},
       .expected = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                   "[diskstats$123456 drv=\"D:50.00%\"] Host is alive"},
      {.name = "zero total in whole gigabytes",
       .bsd = true,
       .disk = true,
       .volumes = {{'C', 0, 0}},
       .expected = "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"drv_C\":\"0/0\"}"},

      {.name = "empty host name leaves two spaces",
       .bsd = true,
       .host = "",
       .expected = "<166>Dec 14 08:28:46  vitalcaster: Host is alive"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComposeReport(InputFor(c)), c.expected);
  }
}

// The memory and service elements with every mix of the old content: the old datagram stays
// byte for byte, the new elements come after the CPU load (RFC 5424) or before the alert (BSD).
TEST(ReportComposer, MemoryAndServicesJoinEveryOldMixInTheirPlace) {
  const TMemoryUsage memory{41.2L, 3.0L};
  const std::vector<TServiceState> services = {{"Spooler", "running"}, {"W32Time", "stopped"}};
  const std::string sd_memory = "[memstats$123456 memUsed=\"41.20%\" swapUsed=\"3.00%\"]";
  const std::string sd_services =
      "[svcstats$123456 svc=\"Spooler:running\" svc=\"W32Time:stopped\"]";
  const std::string json_memory = "\"memUsed\":\"41.20%\",\"swapUsed\":\"3.00%\"";
  const std::string json_services = "\"svc_Spooler\":\"running\",\"svc_W32Time\":\"stopped\"";
  for (int old = 0; old < 16; ++old) {
    Case base{.name = "",
              .bsd = (old & 1) != 0,
              .cpu = (old & 2) != 0,
              .disk = (old & 4) != 0,
              .pct = true,
              .alert = (old & 8) != 0,
              .threshold = 50};
    const std::string before = ComposeReport(InputFor(base));
    for (int added = 0; added < 4; ++added) {
      const bool mem = (added & 1) != 0;
      const bool svc = (added & 2) != 0;
      SCOPED_TRACE("old mix " + std::to_string(old) + ", memory " + std::to_string(mem) +
                   ", services " + std::to_string(svc));
      TReportInput input = InputFor(base);
      input.Memory = memory;  // given but not asked for: left out
      input.ReportSettings.SendMemPct = mem;
      if (svc) input.Services = services;
      std::string expected = before;
      if (base.bsd) {
        std::string members = mem ? json_memory : "";
        if (svc) members += (members.empty() ? "" : ",") + json_services;
        const size_t alert = expected.find("\"alert\"");
        const size_t brace = expected.rfind('}');
        if (members.empty()) {
        } else if (alert != std::string::npos) {
          expected.insert(alert, members + ",");
        } else if (brace != std::string::npos) {
          expected.insert(brace, "," + members);
        } else {
          expected.replace(expected.find(" Host is alive"), std::string::npos, "{" + members + "}");
        }
      } else {
        const std::string elements = (mem ? sd_memory : "") + (svc ? sd_services : "");
        const size_t text = expected.find(base.alert ? " Low disk space" : " Host is alive");
        if (!elements.empty() && expected[text - 1] == '-') {
          expected.replace(text - 1, 1, elements);
        } else {
          expected.insert(text, elements);
        }
      }
      EXPECT_EQ(ComposeReport(input), expected);
    }
  }
}

TEST(ReportComposer, MemoryAndServiceEntries) {
  struct TCase {
    const char* name;
    bool bsd;
    std::optional<TMemoryUsage> memory;
    std::vector<TServiceState> services;
    const char* separator;
    const char* expected_content;  // the structured data, or the BSD message
  };
  const TCase cases[] = {
      {"no swap: no swap entry",
       false,
       TMemoryUsage{99.999L, std::nullopt},
       {},
       ".",
       "[memstats$123456 memUsed=\"100.00%\"]"},
      {"bsd no swap", true, TMemoryUsage{0.004L, std::nullopt}, {}, ".", "{\"memUsed\":\"0.00%\"}"},
      {"the locale's separator",
       true,
       TMemoryUsage{12.345L, 67.0L},
       {},
       ",",
       "{\"memUsed\":\"12,35%\",\"swapUsed\":\"67,00%\"}"},
      {"memory unreadable: no element", false, std::nullopt, {}, ".", "-"},
      {"every state word",
       false,
       std::nullopt,
       {{"a", "running"}, {"b", "stopped"}, {"c", "missing"}, {"d", "unknown"}, {"e", "failed"}},
       ".",
       "[svcstats$123456 svc=\"a:running\" svc=\"b:stopped\" svc=\"c:missing\" "
       "svc=\"d:unknown\" svc=\"e:failed\"]"},
      {"param value escaping",
       false,
       std::nullopt,
       {{"a\"b\\c]d", "running"}},
       ".",
       "[svcstats$123456 svc=\"a\\\"b\\\\c\\]d:running\"]"},
      {"json escaping",
       true,
       std::nullopt,
       {{"a\"b\\c]\x01", "stopped"}},
       ".",
       "{\"svc_a\\\"b\\\\c]\\u0001\":\"stopped\"}"},
      {"a long name keeps its beginning",
       false,
       std::nullopt,
       {{"AVeryLongServiceNameThatGoesOnAndOnForever", "running"}},
       ".",
       "[svcstats$123456 svc=\"AVeryLongServiceNameThatGoesOnAndOn~:running\"]"},
      {"a cut never splits an escape",
       false,
       std::nullopt,
       {{"0123456789012345678901234567890123\"x", "running"}},
       ".",
       "[svcstats$123456 svc=\"0123456789012345678901234567890123~:running\"]"},
      {"a cut never splits a character",
       true,
       std::nullopt,
       {{"0123456789012345678901234567890123\xC3\xA9xyz", "running"}},
       ".",
       "{\"svc_0123456789012345678901234567890123~\":\"running\"}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReportInput input = InputFor({.name = "", .bsd = c.bsd});
    input.ReportSettings.SendMemPct = true;
    input.Memory = c.memory;
    input.Services = c.services;
    input.DecimalSeparator = c.separator;
    const std::string report = ComposeReport(input);
    const std::string head = c.bsd ? "<166>Dec 14 08:28:46 PC01 vitalcaster:"
                                   : "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - ";
    EXPECT_EQ(report, head + c.expected_content + (c.bsd ? "" : " Host is alive"));
  }
}

// Sixteen long names, hostile ones among them, with every other element at its largest: one
// report still fits one datagram, and every service is in it.
TEST(ReportComposer, SixteenLongServicesFitOneDatagram) {
  for (const bool bsd : {false, true}) {
    SCOPED_TRACE(bsd ? "bsd" : "rfc5424");
    Case largest{.name = "",
                 .bsd = bsd,
                 .cpu = true,
                 .disk = true,
                 .alert = true,
                 .threshold = 101,
                 .volumes = {},
                 .cpu_load = -100};
    TReportInput input = InputFor(largest);
    for (TVolumeUsage& volume : input.Volumes) {
      volume.Valid = true;
      volume.TotalGB = volume.Letter == 'Z' ? 1 : INT32_MIN;  // Z raises the alert
      volume.FreeGB = volume.Letter == 'Z' ? 0 : INT32_MIN;
    }
    input.HostName = std::string(64, 'H');
    input.ReportSettings.SendMemPct = true;
    input.Memory = TMemoryUsage{100, 100};
    for (int i = 0; i < 16; ++i) {
      const std::string hostile = i % 2 == 0 ? std::string(255, '"') : std::string(255, '\x01');
      input.Services.push_back({std::to_string(i) + hostile, "continue-pending-forever"});
    }
    const std::string report = ComposeReport(input);
    EXPECT_LE(report.size(), kMaxReportOctets);
    for (int i = 0; i < 16; ++i) {
      const std::string hostile = i % 2 == 0 ? "\\\"" : (bsd ? "\\u0001" : "\x01");
      const std::string name = std::to_string(i) + hostile;
      EXPECT_NE(report.find((bsd ? "\"svc_" : "svc=\"") + name), std::string::npos) << name;
    }
  }
}

}  // namespace
