#include "app/BatchRun.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "app/BatchEvents.h"
#include "system/EventLog.h"

namespace {

using std::chrono::milliseconds;

// Keeps what the run wrote to the event log.
class TFakeEventLog final : public TEventLog {
 public:
  struct TEntry {
    unsigned Id;
    TEventLevel Level;
    std::string Text;
    bool operator==(const TEntry&) const = default;
    friend void PrintTo(const TEntry& entry, std::ostream* out) {
      *out << entry.Id << "/" << static_cast<int>(entry.Level) << " " << entry.Text;
    }
  };
  std::vector<TEntry> Entries;

  void Write(unsigned event_id, TEventLevel level, std::string_view utf8_text) override {
    Entries.push_back({event_id, level, std::string(utf8_text)});
  }
};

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

// Every line also goes to the event log, with the id and level of its kind; a report that went
// out without a notice writes nothing there.
TEST(BatchRun, WritesEveryLineToTheEventLogByItsKind) {
  struct Case {
    const char* name;
    const char* keys;  // after [Config]; empty: no settings file
    TStreamStatus connect;
    int udp_result;  // the fake's SendResult: -2 sends everything
    std::vector<TFakeEventLog::TEntry> entries;
  };
  const TStreamStatus refused{TDeliveryFailure::Refused, 111};
  const std::string insecure = " (TlsInsecure=1: the server is not checked)";
  const Case cases[] = {
      {"no settings", "", {}, -2, {{1, TEventLevel::Error, "Could not load settings"}}},
      {"sent over udp", "SyslogServerIp=10.0.0.1", {}, -2, {}},
      {"sent over tcp", "SyslogServerIp=10.0.0.1\r\nTransport=tcp", {}, -2, {}},
      {"udp not sent",
       "SyslogServerIp=p\x1b"
       "c\r\nSyslogServerPort=514",
       {},
       -1,
       {{2, TEventLevel::Error, "Error sending to p?c:514"}}},
      {"a transport key in error",
       "SyslogServerIp=10.0.0.1\r\nTransport=tsl",
       {},
       -2,
       {{3, TEventLevel::Error,
         "Error sending to 10.0.0.1:: settings: Transport=tsl is not udp, tcp or tls"}}},
      {"tcp refused",
       "SyslogServerIp=10.0.0.1\r\nSyslogServerPort=1514\r\nTransport=tcp",
       refused,
       -2,
       {{4, TEventLevel::Error, "Error sending to 10.0.0.1:1514: connection refused [111]"}}},
      {"tls insecure, sent",
       "SyslogServerIp=10.0.0.1\r\nTransport=tls\r\nTlsInsecure=1",
       {},
       -2,
       {{5, TEventLevel::Warning, "Sent to 10.0.0.1:" + insecure}}},
      {"tls insecure, refused",
       "SyslogServerIp=10.0.0.1\r\nTransport=tls\r\nTlsInsecure=1",
       refused,
       -2,
       {{4, TEventLevel::Error,
         "Error sending to 10.0.0.1:: connection refused [111]" + insecure}}},
      {"tcp, a failover server took it",
       "SyslogServerIp=0.0.0.0\r\nSyslogServerPort=1514\r\nTransport=tcp\r\n"
       "FailoverServers=10.0.0.2",
       {},
       -2,
       {{6, TEventLevel::Warning,
         "Sent to failover server 10.0.0.2:1514 (0.0.0.0:1514: no address for the server)"}}},
      {"udp, no server took it",
       "SyslogServerIp=10.0.0.1\r\nSyslogServerPort=514\r\nFailoverServers=10.0.0.2",
       {},
       -1,
       {{2, TEventLevel::Error,
         "Error sending to 10.0.0.1:514: SendTo error [0]; 10.0.0.2:514: SendTo error [0]"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    if (*c.keys != '\0')
      fake.Files.Files["C:\\Tools\\prog.ini"] = std::string("[Config]\r\n") + c.keys;
    fake.Streams.ConnectStatus = c.connect;
    fake.Sockets.SendResult = c.udp_result;
    TFakeEventLog event_log;
    TSettings settings;
    EXPECT_EQ(RunBatch(settings, fake.Platform(), &event_log), 0);
    EXPECT_EQ(event_log.Entries, c.entries);
    std::vector<std::string> printed;
    for (const TFakeEventLog::TEntry& entry : c.entries) printed.push_back(entry.Text);
    EXPECT_EQ(fake.System.Lines, printed);  // the event's text is the printed line
  }
}

}  // namespace
