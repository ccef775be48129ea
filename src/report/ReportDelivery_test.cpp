#include "report/ReportDelivery.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "app/BatchRun.h"
#include "report/ReportCycle.h"
#include "ui/TestBox.h"

namespace {

using enum TDeliveryFailure;

const std::string kAlive = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive";

// Two named receivers and one left without an address.
void Zone(TFakePlatform& fake) {
  fake.Dns.Answer("logs1.example", {THostAddress::kIPv4, {127, 0, 0, 1}});
  fake.Dns.Answer("logs2.example", {THostAddress::kIPv4, {127, 0, 0, 2}});
}

TSettings Failover(const char* transport, const char* port, const char* failover) {
  TSettings settings;
  settings.SyslogServerIp = "logs1.example";
  settings.SyslogServerPort = port;
  settings.Delivery.Transport = transport;
  settings.Delivery.FailoverServers = failover;
  return settings;
}

// Where each report went: "ADDRESS-LAST-BYTE:PORT" per connection (TCP, TLS) or datagram (UDP).
std::vector<std::string> Reached(const TFakePlatform& fake) {
  std::vector<std::string> reached;
  for (const TFakeStreamSockets::TRecord& c : fake.Streams.Connections) {
    const std::string address = c.Target.IPv6 ? "v6" : std::to_string(c.Target.Address[3]);
    reached.push_back(address + ":" + std::to_string(c.Target.Port) + (c.Sent.empty() ? "" : "+"));
  }
  for (const TSendTarget& to : fake.Sockets.SentTo) {
    reached.push_back("udp " + std::to_string(to.Address[3]) + ":" + std::to_string(to.Port));
  }
  return reached;
}

// The report goes to the servers in order; each failure moves on (UDP: only one that left the
// datagram unsent), and the batch line and the box say which server took it and why the ones
// before did not.
TEST(Failover, EachFailureMovesOnAndTheLineNamesIt) {
  TSha256Digest digest{};
  digest[0] = 0xAB;
  const std::string colons = PinText(digest);
  const std::string compact = PinText(digest, TPinNotation::Compact);
  TDeliveryOutcome untrusted;
  untrusted.Failure = NotTrusted;
  untrusted.RefusedCertificate = digest;
  struct Case {
    const char* name;
    TSettings settings;
    std::function<void(TFakePlatform&)> fault;
    std::vector<std::string> reached;  // "+": the report was sent on that connection
    std::string line;
    std::string box;  // caption|text
  };
  const Case cases[] = {
      {"tcp: the first takes it, no failover tried",
       Failover("tcp", "1514", "logs2.example:2514"),
       [](TFakePlatform&) {},
       {"1:1514+"},
       "",
       "Sent to logs1.example:1514|" + kAlive},
      {"tcp: first refused",
       Failover("tcp", "1514", "logs2.example:2514"),
       [](TFakePlatform& f) {
         f.Streams.ConnectByPort[1514] = {Refused, 111};
       },
       {"1:1514", "2:2514+"},
       "Sent to failover server logs2.example:2514 (logs1.example:1514: connection refused [111])",
       "Sent to logs2.example:2514|" + kAlive +
           "\n\nSent to failover server logs2.example:2514 (logs1.example:1514: connection "
           "refused [111])"},
      {"tls: first silent",
       Failover("tls", "6514", "logs2.example:7514"),
       [](TFakePlatform& f) {
         f.Streams.ConnectByPort[6514] = {NoAnswerInTime, 0};
       },
       {"1:6514", "2:7514+"},
       "Sent to failover server logs2.example:7514 (logs1.example:6514: no answer in time)",
       "Sent to logs2.example:7514|" + kAlive +
           "\n\nSent to failover server logs2.example:7514 (logs1.example:6514: no answer in "
           "time)"},
      {"tls: first untrusted, each server checked for its own name",
       Failover("tls", "", "logs2.example:7514"),
       [untrusted](TFakePlatform& f) { f.Tls.AnswerByName["logs1.example"] = untrusted; },
       {"1:6514", "2:7514+"},
       "Sent to failover server logs2.example:7514 (logs1.example:: certificate not trusted (" +
           colons + "))",
       "Sent to logs2.example:7514|" + kAlive +
           "\n\nSent to failover server logs2.example:7514 (logs1.example:: certificate not "
           "trusted (" +
           compact + "))"},
      {"tcp: a name without an address",
       Failover("tcp", "1514", "nowhere.example:1514, [::1]:2514"),
       [](TFakePlatform& f) {
         f.Streams.ConnectByPort[1514] = {Refused, 111};
       },
       {"1:1514", "v6:2514+"},
       "Sent to failover server [::1]:2514 (logs1.example:1514: connection refused [111]; "
       "nowhere.example:1514: no address for the server)",
       "Sent to [::1]:2514|" + kAlive +
           "\n\nSent to failover server [::1]:2514 (logs1.example:1514: connection refused "
           "[111]; nowhere.example:1514: no address for the server)"},
      {"udp: a name without an address, then a refused send",
       Failover("", "514", "nowhere.example, 127.0.0.3:5514, logs2.example:6514"),
       [](TFakePlatform& f) { f.Sockets.RefusedPorts = {5514}, f.Sockets.Error = 111; },
       {"udp 1:514"},
       "",
       "Sent to logs1.example:514|" + kAlive},
      {"udp: moves on only when the datagram cannot be sent",
       Failover("udp", "514", "nowhere.example, 127.0.0.3:5514, logs2.example:6514"),
       [](TFakePlatform& f) {
         f.Sockets.RefusedPorts = {514, 5514}, f.Sockets.Error = 111;
       },
       {"udp 1:514", "udp 3:5514", "udp 2:6514"},
       "Sent to failover server logs2.example:6514 (logs1.example:514: SendTo error [111]; "
       "nowhere.example:514: SendTo error [4242]; 127.0.0.3:5514: SendTo error [111])",
       "Sent to logs2.example:6514|" + kAlive +
           "\n\nSent to failover server logs2.example:6514 (logs1.example:514: SendTo error "
           "[111]; nowhere.example:514: SendTo error [4242]; 127.0.0.3:5514: SendTo error "
           "[111])"},
      {"none reached: each server's failure; no port: the settings' port",
       Failover("tcp", "1514", "logs2.example"),
       [](TFakePlatform& f) {
         f.Streams.ConnectStatus = {Refused, 111};
       },
       {"1:1514", "2:1514"},
       "Error sending to logs1.example:1514: connection refused [111]; logs2.example:1514: "
       "connection refused [111]",
       "Error sending to logs1.example:1514|logs1.example:1514: connection refused [111]\n"
       "logs2.example:1514: connection refused [111]"},
      {"none reached over udp",
       Failover("udp", "514", "logs2.example"),
       [](TFakePlatform& f) { f.Sockets.SendResult = -1, f.Sockets.Error = 101; },
       {"udp 1:514", "udp 2:514"},
       "Error sending to logs1.example:514: SendTo error [101]; logs2.example:514: SendTo error "
       "[101]",
       "Error sending to logs1.example:514|logs1.example:514: SendTo error [101]\n"
       "logs2.example:514: SendTo error [101]"},
      {"insecure: said once",
       [] {
         TSettings s = Failover("tls", "6514", "logs2.example:7514");
         s.Delivery.TlsInsecure = true;
         return s;
       }(),
       [](TFakePlatform& f) {
         f.Streams.ConnectByPort[6514] = {Refused, 111};
       },
       {"1:6514", "2:7514+"},
       "Sent to failover server logs2.example:7514 (logs1.example:6514: connection refused "
       "[111]) (TlsInsecure=1: the server is not checked)",
       "Sent to logs2.example:7514|" + kAlive +
           "\n\nSent to failover server logs2.example:7514 (logs1.example:6514: connection "
           "refused [111])\n\nTlsInsecure=1: the server is not checked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakePlatform fake;
    Zone(fake);
    c.fault(fake);
    const TReportOutcome outcome = SendStatusReport(c.settings, fake.Platform());
    EXPECT_EQ(Reached(fake), c.reached);
    for (const TFakeStreamSockets::TRecord& connection : fake.Streams.Connections) {
      EXPECT_EQ(connection.Limit, kDeliveryLimit);  // each server its own
    }
    EXPECT_EQ(BatchLine(outcome), c.line);
    const TTestBox box = TestBoxFor(outcome);
    EXPECT_EQ(box.Caption + "|" + box.Text, c.box);
  }
}

// A malformed entry, or one that the transport keys cannot serve, is a settings error that names
// it: nothing is looked up or sent, not even to the first server.
TEST(Failover, AnEntryInErrorSendsNothing) {
  struct Case {
    const char* transport;
    const char* failover;
    std::string line;
  };
  const std::string form = "\" is not SERVER, SERVER:PORT or [IPv6]:PORT";
  const Case cases[] = {
      {"udp", "logs2.example:99999", "settings: FailoverServers: \"logs2.example:99999" + form},
      {"tcp", "logs2.example,", "settings: FailoverServers: \"" + form},
      {"tcp", "logs2.example:1:2", "settings: FailoverServers: \"logs2.example:1:2" + form},
      {"udp", "a, b, c, d, e", "settings: FailoverServers: more than 4 servers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failover);
    TFakePlatform fake;
    Zone(fake);
    const TReportOutcome outcome =
        SendStatusReport(Failover(c.transport, "1514", c.failover), fake.Platform());
    EXPECT_EQ(BatchLine(outcome), "Error sending to logs1.example:1514: " + c.line);
    EXPECT_TRUE(Reached(fake).empty());
    EXPECT_TRUE(fake.Sockets.Created.empty());
    EXPECT_TRUE(fake.Dns.Asked.empty());
  }
}

// Each server has its own limits, inside the time that the whole report has: a server reached
// late gets only what is left, and one reached after it is not tried.
TEST(Failover, TheServersShareTheReportsTime) {
  TFakePlatform fake;
  Zone(fake);
  fake.Streams.ConnectStatus = {NoAnswerInTime, 0};
  // Each silent server costs 12 s of the fake clock.
  fake.Streams.OnConnect = [&fake] { fake.System.Moved += std::chrono::seconds(12); };
  const TReportOutcome outcome = SendStatusReport(
      Failover("tcp", "1514", "logs2.example:2514, 127.0.0.3:3514"), fake.Platform());
  ASSERT_EQ(fake.Streams.Connections.size(), 2u);
  EXPECT_EQ(fake.Streams.Connections[0].Limit, kDeliveryLimit);
  EXPECT_LE(fake.Streams.Connections[1].Limit, kAllServersLimit - std::chrono::seconds(12));
  EXPECT_GT(fake.Streams.Connections[1].Limit, std::chrono::milliseconds(2500));
  EXPECT_EQ(BatchLine(outcome),
            "Error sending to logs1.example:1514: no answer in time; logs2.example:2514: no "
            "answer in time; 127.0.0.3:3514: not tried, no time left");
}

}  // namespace
