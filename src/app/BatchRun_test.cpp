#include "app/BatchRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlatform.h"

namespace {

using std::chrono::milliseconds;

TEST(CommandLine, OnlyRunAsTheFirstArgumentSelectsTheBatchRun) {
  struct Case {
    std::vector<std::string> arguments;
    bool batch;
  };
  const Case cases[] = {
      {{"run"}, true},       {{"Run"}, true},   {{"RUN"}, true},   {{"rUn", "extra"}, true},
      {{}, false},           {{"/run"}, false}, {{"-run"}, false}, {{"run1"}, false},
      {{"x", "run"}, false}, {{" run"}, false}, {{""}, false},     {{"r\xc3\xbcn"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    EXPECT_EQ(IsBatchRun(c.arguments), c.batch);
  }
}

// The start-up sample ("processes") is taken only for a report with the CPU load, after the
// settings are read, and the report waits a whole second after it, however long the start took.
TEST(BatchRun, LoadsSendsAndWaitsForAFullCpuWindow) {
  struct Case {
    const char* name;
    bool loads;
    bool cpu;
    milliseconds since_startup;
    std::vector<std::string> events;  // "send" stands for the datagram
  };
  const std::string read = "read C:\\Tools\\prog.ini";
  const Case cases[] = {
      {"no settings", false, true, milliseconds{5}, {"line Could not load settings"}},
      {"cpu right after start-up",
       true,
       true,
       milliseconds{30},
       {read, "processes", "sleep 1000", "processes", "clock", "name", "separator", "send"}},
      {"cpu after a slow load",
       true,
       true,
       milliseconds{1000},
       {read, "processes", "sleep 1000", "processes", "clock", "name", "separator", "send"}},
      {"no cpu, no sample, no wait", true, false, milliseconds{0}, {read, "clock", "name", "send"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    if (c.loads) {
      fake.Files.Files["C:\\Tools\\prog.ini"] =
          std::string("[Config]\r\nSyslogServerIp=127.0.0.1\r\nSendCpuPct=") + (c.cpu ? "1" : "0");
    }
    fake.System.Startup = c.since_startup;
    TSettings settings;
    settings.SyslogServerPort = "kept when loading fails";
    EXPECT_EQ(RunBatch(settings, fake.Platform()), 0);

    std::vector<std::string> events = fake.Events;
    if (!events.empty() && events.back().starts_with("send ")) events.back() = "send";
    EXPECT_EQ(events, c.events);
    if (c.loads) {
      EXPECT_EQ(settings.SyslogServerIp, "127.0.0.1");
    } else {
      EXPECT_EQ(settings.SyslogServerPort, "kept when loading fails");
    }
  }
}

// Only a report that did not go out is announced, in one line; a control character of the server
// text would end that line early or forge another one, so it shows as "?".
TEST(BatchRun, PrintsALineOnlyWhenTheReportDidNotGoOut) {
  struct Case {
    const char* name;
    std::string server, port;
    bool fails;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"sent", "10.0.0.1", "514", false, {}},
      {"not sent", "10.0.0.1", "abc", true, {"Error sending to 10.0.0.1:abc"}},
      {"control characters",
       "pc\x1b]0;title\x07one",
       "51\t4",
       true,
       {"Error sending to pc?]0;title?one:51?4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    fake.Files.Files["C:\\Tools\\prog.ini"] =
        "[Config]\r\nSyslogServerIp=" + c.server + "\r\nSyslogServerPort=" + c.port + "\r\n";
    if (c.fails) fake.Sockets.SendResult = -1;
    TSettings settings;
    EXPECT_EQ(RunBatch(settings, fake.Platform()), 0);
    EXPECT_EQ(fake.System.Lines, c.lines);
    EXPECT_TRUE(fake.MessageBox.Boxes.empty());  // a batch run never waits for a click
  }
}

}  // namespace
