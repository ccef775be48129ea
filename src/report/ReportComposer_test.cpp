#include "report/ReportComposer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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

}  // namespace
