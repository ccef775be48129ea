#include "report/ReportCycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "app/BatchRun.h"
#include "ui/TestBox.h"

namespace {

TSettings ServerSettings() {
  TSettings settings;
  settings.SyslogServerIp = "[FE80::1]";
  settings.SyslogServerPort = "abc";
  return settings;
}

// A machine 7.25 % busy (one process's share since boot) with drive C 5 % free.
void Measurable(TFakePlatform& fake) {
  fake.ProcessTimes.SystemKernel = 10'000;
  fake.ProcessTimes.Processes[4] = {725, 0};
  fake.Volumes.Mask = 1u << 2;
  fake.Volumes.Removable['C'] = TRemovableMedia::No;
  fake.Volumes.Spaces['C'] = {uint64_t{100} << 30, uint64_t{5} << 30};
}

TEST(ReportCycle, MeasuresOnlyWhatTheSettingsAskForInOrder) {
  struct Case {
    const char* name;
    bool cpu, disk, alert;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      // The locale's separator is read only for a report with a two-decimal number.
      {"nothing", false, false, false, {"clock", "name", "send"}},
      {"cpu only", true, false, false, {"processes", "clock", "name", "separator", "send"}},
      {"alert only", false, false, true, {"volumes", "clock", "name", "send"}},
      {"disk stats only", false, true, false, {"volumes", "clock", "name", "separator", "send"}},
      {"everything",
       true,
       true,
       true,
       {"processes", "volumes", "clock", "name", "separator", "send"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    Measurable(fake);
    TSettings settings = ServerSettings();
    settings.SendCpuPct = c.cpu;
    settings.SendDiskStats = c.disk;
    settings.SendSpaceAlert = c.alert;
    settings.SendDiskPct = true;
    settings.MinFreeSpacePct = 10;
    SendStatusReport(settings, fake.Platform());
    std::vector<std::string> events = fake.Events;
    if (!events.empty() && events.back().starts_with("send ")) events.back() = "send";
    EXPECT_EQ(events, c.events);
    // To the server and port of the settings: [FE80::1], "abc" is no number: 514.
    ASSERT_EQ(fake.Sockets.SentTo.size(), 1u);
    EXPECT_EQ(fake.Sockets.SentTo[0],
              (TSendTarget{true, 514, {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}));
  }
}

TEST(ReportCycle, ComposesFromTheMeasurementsWithTheUsersSeparator) {
  TFakePlatform fake;
  Measurable(fake);
  fake.System.Separator = ",";
  TSettings settings = ServerSettings();
  settings.SendCpuPct = true;
  settings.SendSpaceAlert = true;
  settings.MinFreeSpacePct = 10;
  SendStatusReport(settings, fake.Platform());
  EXPECT_EQ(fake.Sockets.Sent,
            std::vector<std::string>{"<161>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                                     "[cpustats$123456 cpuLoad=\"7,25%\"] Low disk space"});
}

TEST(ReportCycle, TheDatagramTravelsInTheSystemCodePage) {
  TFakePlatform fake;
  fake.CodePage.Latin1 = true;
  fake.System.Name = "H\xC3\xB6st\xE2\x82\xAC";  // "Höst€": € is not in ISO 8859-1
  TSettings settings = ServerSettings();
  settings.BsdFormat = true;
  const TReportOutcome outcome = SendStatusReport(settings, fake.Platform());
  EXPECT_EQ(fake.Sockets.Sent,
            std::vector<std::string>{"<166>Dec 14 08:28:46 H\xF6st? vitalcaster: Host is alive"});
  // The outcome holds the text as composed, in memory's UTF-8.
  EXPECT_EQ(outcome.Datagram,
            "<166>Dec 14 08:28:46 H\xC3\xB6st\xE2\x82\xAC vitalcaster: Host is alive");
}

// The cycle shows nothing itself: its outcome says what the batch run's line and the Test box
// show.
TEST(ReportCycle, TheOutcomeSaysWhatHappenedAndNothingIsShown) {
  struct Case {
    const char* name;
    bool fails;
    std::string error;
    std::string caption;
  };
  const Case cases[] = {
      {"sent", false, "", "Sent to [FE80::1]:abc"},
      {"not sent", true, "SendTo error [10049]", "Error sending to [FE80::1]:abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    if (c.fails) {
      fake.Sockets.SendResult = -1;
      fake.Sockets.Error = 10049;
    }
    const TReportOutcome outcome = SendStatusReport(ServerSettings(), fake.Platform());
    EXPECT_EQ(outcome.Datagram,
              "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive");
    ASSERT_EQ(outcome.Attempts.size(), 1u);
    EXPECT_EQ(outcome.Attempts[0].Server, "[FE80::1]");  // as the settings hold them
    EXPECT_EQ(outcome.Attempts[0].Port, "abc");
    EXPECT_EQ(FailureText(outcome.Attempts[0].Outcome), c.error);
    EXPECT_EQ(outcome.Sent(), !c.fails);
    EXPECT_EQ(DeliveryCaption(outcome.Attempts), c.caption);
    EXPECT_TRUE(fake.MessageBox.Boxes.empty());
    EXPECT_TRUE(fake.System.Lines.empty());
  }
}

TEST(ReportCycle, HostNameAndLoadStayWithinTheirFields) {
  struct TCase {
    const char* what;
    std::string name;
    uint64_t process_kernel;  // of 10,000 system units
    std::string datagram;
    uint64_t kernel_before = 0;  // process 4's time at a sample 10,000 units earlier; 0: none
  };
  const TCase cases[] = {
      {"a space would shift APP-NAME", "pc one", 725,
       "<166>Dec 14 08:28:46 pc-one vitalcaster:{\"cpuLoad\":\"7.25%\"}"},
      {"control characters would split the datagram", "pc\n\t\x7F", 725,
       "<166>Dec 14 08:28:46 pc--- vitalcaster:{\"cpuLoad\":\"7.25%\"}"},
      {"counters read apart: over 100 %", "PC01", 10'149,
       "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"100.00%\"}"},
      {"process id reused between the samples: below 0 %", "PC01", 680,
       "<166>Dec 14 08:28:46 PC01 vitalcaster:{\"cpuLoad\":\"0.00%\"}", 1'000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TFakePlatform fake;
    fake.System.Name = c.name;
    if (c.kernel_before != 0) {
      fake.ProcessTimes.Processes[4] = {c.kernel_before, 0};
      fake.CpuUsage.GetTotalCpuUsage();
    }
    fake.ProcessTimes.SystemKernel += 10'000;
    fake.ProcessTimes.Processes[4] = {c.process_kernel, 0};
    TSettings settings = ServerSettings();
    settings.BsdFormat = true;
    settings.SendCpuPct = true;
    SendStatusReport(settings, fake.Platform());
    EXPECT_EQ(fake.Sockets.Sent, std::vector<std::string>{c.datagram});
  }
}

// How much later than its limits a report may end on a busy machine.
constexpr std::chrono::milliseconds kSlack{2500};

TEST(ReportCycle, AVolumeThatDoesNotAnswerInTimeIsLeftOutAndTheRestIsReported) {
  TFakePlatform fake;
  Measurable(fake);              // C: 5 of 100 GB free
  fake.Volumes.Mask |= 1u << 3;  // D: a share that would answer only when let go
  fake.Volumes.Removable['D'] = TRemovableMedia::CannotTell;
  fake.Volumes.Spaces['D'] = {uint64_t{200} << 30, uint64_t{50} << 30};
  fake.Volumes.Held = {"space D"};
  fake.Limits.VolumeQueries = std::chrono::milliseconds(300);
  TSettings settings = ServerSettings();
  settings.SendDiskStats = true;

  const auto start = std::chrono::steady_clock::now();
  const TReportOutcome outcome = SendStatusReport(settings, fake.Platform());
  EXPECT_LT(std::chrono::steady_clock::now() - start, fake.Limits.VolumeQueries + kSlack);
  EXPECT_EQ(fake.Sockets.Sent,
            std::vector<std::string>{"<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - "
                                     "[diskstats$123456 drv=\"C:5/100\"] Host is alive"});
  EXPECT_TRUE(outcome.Sent());
}

// Memory is read and the service manager asked only when the settings ask; a manager that
// does not answer in time leaves its services "unknown", and the report still goes out.
TEST(ReportCycle, MemoryAndServicesOnlyWhenAskedAndBounded) {
  struct TCase {
    const char* name;
    bool mem;
    const char* services;
    bool hold;
    const char* content;
  };
  const TCase cases[] = {
      {"neither", false, "", false, "-"},
      {"memory", true, "", false, "[memstats$123456 memUsed=\"75,00%\" swapUsed=\"25,00%\"]"},
      {"services", false, "cron, nosuch", false,
       "[svcstats$123456 svc=\"cron:running\" svc=\"nosuch:missing\"]"},
      {"a manager that does not answer", true, "cron", true,
       "[memstats$123456 memUsed=\"75,00%\" swapUsed=\"25,00%\"]"
       "[svcstats$123456 svc=\"cron:unknown\"]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    fake.System.Separator = ",";
    fake.Memory.Counts = TMemoryCounts{1000, 250, 400, 300};
    fake.Services.States = {{"cron", "running"}};
    fake.Services.Hold = c.hold;
    fake.Limits.ServiceQueries = std::chrono::milliseconds(300);
    TSettings settings = ServerSettings();
    settings.SendMemPct = c.mem;
    settings.WatchServices = c.services;
    const auto start = std::chrono::steady_clock::now();
    const TReportOutcome outcome = SendStatusReport(settings, fake.Platform());
    EXPECT_LT(std::chrono::steady_clock::now() - start, fake.Limits.ServiceQueries + kSlack);
    EXPECT_TRUE(outcome.Sent());
    EXPECT_EQ(fake.Memory.Reads, c.mem ? 1 : 0);
    EXPECT_EQ(fake.Sockets.Sent,
              std::vector<std::string>{std::string("<166>1 2026-12-14T07:28:46.123Z PC01 "
                                                   "vitalcaster - - ") +
                                       c.content + " Host is alive"});
    fake.Services.Gate.Open();
  }
}

// The deadlines are reckoned from the platform's clock: one that has run ahead by the whole
// limit leaves the lookup no time at all.
TEST(ReportCycle, ALookupThatDoesNotAnswerInTimeIsAFailureToSend) {
  TFakePlatform fake;
  // It would answer when let go; the IPv6 query waits behind it.
  fake.Dns.Answer("syslog.example", {THostAddress::kIPv4, {127, 0, 0, 9}});
  fake.Dns.Held = {{"syslog.example", kDnsTypeA}};
  fake.System.Moved = -fake.Limits.HostLookup;
  TSettings settings;
  settings.SyslogServerIp = "syslog.example";
  settings.SyslogServerPort = "5514";

  const auto start = std::chrono::steady_clock::now();
  const TReportOutcome outcome = SendStatusReport(settings, fake.Platform());
  EXPECT_LT(std::chrono::steady_clock::now() - start, kSlack);
  EXPECT_TRUE(fake.Sockets.Sent.empty());
  EXPECT_EQ(FailureText(outcome.Attempts.at(0).Outcome), "SendTo error [4242]");
  EXPECT_EQ(DeliveryCaption(outcome.Attempts), "Error sending to syslog.example:5514");
}

}  // namespace

namespace {

// Reports over TCP and TLS: the framed datagram on the stream, nothing over UDP, and every
// failure named in the batch line and the Test box.
TEST(ReportCycle, StreamTransportsNameEveryOutcome) {
  using enum TDeliveryFailure;
  const std::string alive = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive";
  const std::string framed = std::to_string(alive.size()) + " " + alive;
  TSha256Digest digest{};
  digest[0] = 0xAB;
  const std::string fingerprint = PinText(digest);
  // The box writes it without colons: a message box breaks no word, and the colon form is too
  // wide for one.
  const std::string compact = "sha256:AB" + std::string(62, '0');
  struct Case {
    const char* name;
    TDeliverySettings delivery;
    std::string port;
    TStreamStatus connect;
    TDeliveryOutcome tls;
    uint16_t port_used;  // 0: nothing connected
    std::string sent;
    std::string line;  // batch
    std::string box;   // Test
  };
  const auto keys = [](const char* transport, bool insecure = false, const char* framing = "") {
    TDeliverySettings delivery;
    delivery.Transport = transport;
    delivery.TcpFraming = framing;
    delivery.TlsInsecure = insecure;
    return delivery;
  };
  TDeliveryOutcome refused;
  refused.Failure = NotTrusted;
  refused.RefusedCertificate = digest;
  const Case cases[] = {
      {"tcp", keys("tcp"), "1514", {}, {}, 1514, framed, "", "Sent to logs.example:1514|" + alive},
      {"tcp, line feed, port 514 by default",
       keys("TCP", false, "lf"),
       "",
       {},
       {},
       514,
       alive + "\n",
       "",
       "Sent to logs.example:|" + alive},
      {"tls, port 6514 by default",
       keys("tls"),
       "abc",
       {},
       {},
       6514,
       framed,
       "",
       "Sent to logs.example:abc|" + alive},
      {"tls insecure says so on every report",
       keys("tls", true),
       "",
       {},
       {},
       6514,
       framed,
       "Sent to logs.example: (TlsInsecure=1: the server is not checked)",
       "Sent to logs.example:|" + alive + "\n\nTlsInsecure=1: the server is not checked"},
      {"refused",
       keys("tcp"),
       "1514",
       {Refused, 111},
       {},
       1514,
       "",
       "Error sending to logs.example:1514: connection refused [111]",
       "Error sending to logs.example:1514|connection refused [111]"},
      {"certificate refused",
       keys("tls"),
       "6514",
       {},
       refused,
       6514,
       "",
       "Error sending to logs.example:6514: certificate not trusted (" + fingerprint + ")",
       "Error sending to logs.example:6514|certificate not trusted (" + compact + ")"},
      {"a typing error in Transport sends nothing",
       keys("tsl"),
       "514",
       {},
       {},
       0,
       "",
       "Error sending to logs.example:514: settings: Transport=tsl is not udp, tcp or tls",
       "Error sending to logs.example:514|settings: Transport=tsl is not udp, tcp or tls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    fake.Dns.Answer("logs.example", {THostAddress::kIPv4, {127, 0, 0, 9}});
    fake.Streams.ConnectStatus = c.connect;
    fake.Tls.Answer = c.tls;
    TSettings settings;
    settings.SyslogServerIp = "logs.example";
    settings.SyslogServerPort = c.port;
    settings.Delivery = c.delivery;
    const TReportOutcome outcome = SendStatusReport(settings, fake.Platform());
    EXPECT_TRUE(fake.Sockets.Sent.empty());
    ASSERT_EQ(fake.Streams.Connections.size(), c.port_used == 0 ? 0u : 1u);
    if (c.port_used != 0) {
      const TFakeStreamSockets::TRecord& connection = fake.Streams.Connections[0];
      EXPECT_EQ(connection.Target, (TSendTarget{false, c.port_used, {127, 0, 0, 9}}));
      EXPECT_EQ(connection.Limit, kDeliveryLimit);
      EXPECT_EQ(connection.Sent, c.sent);
    }
    EXPECT_EQ(BatchLine(outcome), c.line);
    const TTestBox box = TestBoxFor(outcome);
    EXPECT_EQ(box.Caption + "|" + box.Text, c.box);
    // Shown by the edges only.
    EXPECT_TRUE(fake.System.Lines.empty());
    EXPECT_TRUE(fake.MessageBox.Boxes.empty());
  }
}

}  // namespace
