#include "report/ReportCycle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every call in order, and answers with fixed measurements.
class FakeServices final : public ReportServices {
 public:
  std::vector<std::string> calls;
  std::string send_error;
  std::string sent;
  TSettings sent_settings;
  std::vector<std::string> boxes;  // "caption|text"
  std::vector<std::string> lines;

  double CpuLoad() override {
    calls.push_back("cpu");
    return 7.25;
  }
  TVolumeTable SurveyVolumes() override {
    calls.push_back("volumes");
    TVolumeTable table = EmptyVolumeTable();
    table[2] = {'C', true, 100, 5};
    return table;
  }
  TClockReading ReadClock() override {
    calls.push_back("clock");
    return {{2026, 12, 14, 8, 28, 46, 123}, 3600};
  }
  std::string ComputerName() override {
    calls.push_back("name");
    return "PC01";
  }
  std::string Send(const TSettings& settings, std::string_view datagram) override {
    calls.push_back("send");
    sent_settings = settings;
    sent = std::string(datagram);
    return send_error;
  }
  void ShowBox(std::string_view text, std::string_view caption) override {
    boxes.push_back(std::string(caption) + "|" + std::string(text));
  }
  void WriteLine(std::string_view line) override { lines.emplace_back(line); }
};

TSettings ServerSettings() {
  TSettings settings;
  settings.SyslogServerIp = "[FE80::1]";
  settings.SyslogServerPort = "abc";
  return settings;
}

TEST(ReportCycle, MeasuresOnlyWhatTheSettingsAskForInOrder) {
  struct Case {
    const char* name;
    bool cpu, disk, alert;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"nothing", false, false, false, {"clock", "name", "send"}},
      {"cpu only", true, false, false, {"cpu", "clock", "name", "send"}},
      {"alert only", false, false, true, {"volumes", "clock", "name", "send"}},
      {"everything", true, true, true, {"cpu", "volumes", "clock", "name", "send"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices services;
    TSettings settings = ServerSettings();
    settings.SendCpuPct = c.cpu;
    settings.SendDiskStats = c.disk;
    settings.SendSpaceAlert = c.alert;
    settings.MinFreeSpacePct = 10;
    SendStatusReport(settings, false, services);
    EXPECT_EQ(services.calls, c.calls);
    EXPECT_EQ(services.sent_settings, settings);
  }
}

TEST(ReportCycle, ComposesFromTheMeasurements) {
  FakeServices services;
  TSettings settings = ServerSettings();
  settings.SendCpuPct = true;
  settings.SendSpaceAlert = true;
  settings.MinFreeSpacePct = 10;
  SendStatusReport(settings, false, services);
  EXPECT_EQ(services.sent,
            "<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
            "[cpustats$123456 cpuLoad=\"7.25%\"] Low disk space");
}

TEST(ReportCycle, AnnouncesTheOutcomeByMode) {
  struct Case {
    const char* name;
    bool interactive;
    const char* error;
    std::vector<std::string> boxes;
    std::vector<std::string> lines;
  };
  const std::string alive = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive";
  const Case cases[] = {
      {"interactive success", true, "", {"Sent to [FE80::1]:abc|" + alive}, {}},
      {"interactive failure",
       true,
       "SendTo error [10049]",
       {"Error sending to [FE80::1]:abc|SendTo error [10049]"},
       {}},
      {"batch success", false, "", {}, {}},
      {"batch failure", false, "SendTo error [10049]", {}, {"Error sending to [FE80::1]:abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices services;
    services.send_error = c.error;
    SendStatusReport(ServerSettings(), c.interactive, services);
    EXPECT_EQ(services.boxes, c.boxes);
    EXPECT_EQ(services.lines, c.lines);
  }
}

}  // namespace
