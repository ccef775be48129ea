#include "app/BatchRun.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

class FakeBatchServices final : public BatchServices {
 public:
  std::optional<TSettings> stored;  // what the settings file holds, if it loads
  milliseconds since_startup{0};
  std::vector<std::string> events;

  bool LoadSettings(TSettings& settings) override {
    events.push_back("load");
    if (!stored) return false;
    settings = *stored;
    return true;
  }
  void SendStatusReport(const TSettings& settings) override {
    events.push_back("send " + settings.SyslogServerIp);
  }
  void WriteLine(std::string_view line) override { events.push_back("line " + std::string(line)); }
  milliseconds SinceStartupSample() override { return since_startup; }
  void Sleep(milliseconds duration) override {
    events.push_back("sleep " + std::to_string(duration.count()));
  }
};

TEST(BatchRun, LoadsSendsAndWaitsForAFullCpuWindow) {
  struct Case {
    const char* name;
    bool loads;
    bool cpu;
    milliseconds since_startup;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"no settings", false, true, milliseconds{5}, {"load", "line Could not load settings"}},
      {"cpu right after start-up",
       true,
       true,
       milliseconds{30},
       {"load", "sleep 970", "send 127.0.0.1"}},
      {"cpu after a slow load", true, true, milliseconds{1000}, {"load", "send 127.0.0.1"}},
      {"no cpu, no wait", true, false, milliseconds{0}, {"load", "send 127.0.0.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeBatchServices services;
    if (c.loads) {
      services.stored = TSettings{};
      services.stored->SyslogServerIp = "127.0.0.1";
      services.stored->SendCpuPct = c.cpu;
    }
    services.since_startup = c.since_startup;
    TSettings settings;
    settings.SyslogServerPort = "kept when loading fails";
    EXPECT_EQ(RunBatch(settings, services), 0);
    EXPECT_EQ(services.events, c.events);
    if (!c.loads) {
      EXPECT_EQ(settings.SyslogServerPort, "kept when loading fails");
    }
  }
}

}  // namespace
