#include "transport/StreamSender.h"

#include <gtest/gtest.h>

#include "FakeStreamSockets.h"

namespace {

const char kReport[] = "<166>1 2026-12-14T07:28:46.123Z PC01 vitalcaster - - - Host is alive";

TSendTarget LoopbackTarget(uint16_t port) {
  TSendTarget target;
  target.Port = port;
  target.Address = {127, 0, 0, 1};
  return target;
}

TServerTarget Loopback(uint16_t port) { return {LoopbackTarget(port), TTargetFailure::None}; }

TTransportChoice Choose(const char* transport, const char* framing = "", bool insecure = false) {
  TDeliverySettings delivery;
  delivery.Transport = transport;
  delivery.TcpFraming = framing;
  delivery.TlsInsecure = insecure;
  return ChooseTransport(delivery, "logs.example.com");
}

TEST(StreamSender, FramesSendsAndClosesWithinTheLimit) {
  struct Case {
    const char* name;
    TTransportChoice choice;
    std::string sent;
    size_t tls_handshakes;
  };
  const Case cases[] = {
      {"tcp, octet counting", Choose("tcp", "", true), std::string("68 ") + kReport, 0},
      {"tcp, line feed", Choose("tcp", "lf", true), std::string(kReport) + "\n", 0},
      {"tls, always octet counting", Choose("tls", "lf", true), std::string("68 ") + kReport, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeStreamSockets sockets;
    TFakeTlsClient tls;
    const TDeliveryOutcome outcome = SendOverStream(c.choice, Loopback(6514), kReport, sockets, tls,
                                                    std::chrono::milliseconds(1234));
    EXPECT_TRUE(outcome.Delivered());
    ASSERT_EQ(sockets.Connections.size(), 1u);
    const TFakeStreamSockets::TRecord& connection = sockets.Connections[0];
    EXPECT_EQ(connection.Target, LoopbackTarget(6514));
    EXPECT_EQ(connection.Limit, std::chrono::milliseconds(1234));
    EXPECT_EQ(connection.Sent, c.sent);
    EXPECT_TRUE(connection.Closed);
    ASSERT_EQ(tls.Policies.size(), c.tls_handshakes);
    if (c.tls_handshakes > 0) {
      EXPECT_EQ(tls.Policies[0], c.choice.Tls);
    }
    EXPECT_EQ(outcome.Insecure, c.tls_handshakes > 0);  // TlsInsecure counts for tls only
  }
}

TDeliveryOutcome Outcome(TDeliveryFailure failure, int number = 0, bool insecure = false,
                         std::optional<TSha256Digest> certificate = std::nullopt,
                         std::string detail = "") {
  return {failure, number, std::move(detail), certificate, insecure};
}

TStreamStatus Status(TDeliveryFailure failure = TDeliveryFailure::None, int number = 0) {
  return {failure, number};
}

TEST(StreamSender, FailuresComeBackNamedAndNothingIsSent) {
  using enum TDeliveryFailure;
  struct Case {
    const char* name;
    TStreamStatus connect;
    TStreamStatus send;
    TDeliveryOutcome tls_answer;
    bool over_tls;
    bool insecure;
    TDeliveryOutcome outcome;
  };
  const Case cases[] = {
      {"refused", Status(Refused, 111), Status(), Outcome(None), false, false,
       Outcome(Refused, 111)},
      {"no answer to the connect", Status(NoAnswerInTime), Status(), Outcome(None), false, false,
       Outcome(NoAnswerInTime)},
      {"no answer, tls insecure", Status(NoAnswerInTime), Status(), Outcome(None), true, true,
       Outcome(NoAnswerInTime, 0, true)},
      {"tcp never says insecure", Status(NoAnswerInTime), Status(), Outcome(None), false, true,
       Outcome(NoAnswerInTime)},
      {"send fails", Status(), Status(ConnectionLost, 32), Outcome(None), false, false,
       Outcome(ConnectionLost, 32)},
      {"send not done in time", Status(), Status(NoAnswerInTime), Outcome(None), false, false,
       Outcome(NoAnswerInTime)},
      {"tls refuses the certificate", Status(), Status(),
       Outcome(NotTrusted, 0, false, TSha256Digest{}), true, false,
       Outcome(NotTrusted, 0, false, TSha256Digest{})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeStreamSockets sockets;
    sockets.ConnectStatus = c.connect;
    sockets.SendStatus = c.send;
    TFakeTlsClient tls;
    tls.Answer = c.tls_answer;
    const TDeliveryOutcome outcome = SendOverStream(
        Choose(c.over_tls ? "tls" : "tcp", "", c.insecure), Loopback(514), kReport, sockets, tls);
    EXPECT_EQ(outcome, c.outcome);
    ASSERT_EQ(sockets.Connections.size(), 1u);
    EXPECT_EQ(sockets.Connections[0].Sent, "");
    EXPECT_EQ(sockets.Connections[0].Limit, kDeliveryLimit);
    EXPECT_FALSE(sockets.Connections[0].ShutDown);
  }
}

// After a TCP report our sending side ends and the server's answer to that decides: its close
// or its silence is delivery, a reset (also after bytes of its own) is not.
TEST(StreamSender, TcpAwaitsTheServersCloseAndNamesAReset) {
  using enum TDeliveryFailure;
  struct Case {
    const char* name;
    size_t server_bytes;
    TStreamStatus server_end;
    bool silent;
    bool delivered;
  };
  const Case cases[] = {
      {"the server closes", 0, Status(), false, true},
      {"the server answers, then closes", 2000, Status(), false, true},
      {"the server resets", 0, Status(ConnectionLost, 104), false, false},
      {"the server answers, then resets", 2000, Status(ConnectionLost, 104), false, false},
      {"the server stays silent", 0, Status(), true, true},
      {"the delivery limit ends the wait", 0, Status(NoAnswerInTime), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeStreamSockets sockets;
    sockets.ServerBytes = c.server_bytes;
    sockets.ServerEnd = c.server_end;
    sockets.ServerSilent = c.silent;
    TFakeTlsClient tls;
    const TDeliveryOutcome outcome =
        SendOverStream(Choose("tcp"), Loopback(514), kReport, sockets, tls);
    EXPECT_EQ(outcome,
              c.delivered ? Outcome(None)
                          : Outcome(ConnectionLost, 0, false, std::nullopt, "reset by the server"));
    EXPECT_EQ(FailureText(outcome), c.delivered ? "" : "connection lost: reset by the server");
    ASSERT_EQ(sockets.Connections.size(), 1u);
    EXPECT_TRUE(sockets.Connections[0].ShutDown);
    EXPECT_EQ(sockets.ServerBytes, 0u);  // what the server sent was read, not left
    EXPECT_GT(sockets.LongestReadableWait.count(), 0);
    EXPECT_LE(sockets.LongestReadableWait, kServerCloseWait);
  }
  // TLS has its own close: the stream is not awaited here.
  TFakeStreamSockets sockets;
  sockets.ServerEnd = Status(ConnectionLost, 104);
  TFakeTlsClient tls;
  EXPECT_TRUE(
      SendOverStream(Choose("tls", "", true), Loopback(514), kReport, sockets, tls).Delivered());
}

// What TLS reads on this machine (the library, the client certificate, the anchors) is read
// before anything is connected; when it fails, nothing is.
TEST(StreamSender, TlsThatCannotOpenConnectsNothing) {
  for (const TDeliveryFailure failure :
       {TDeliveryFailure::Settings, TDeliveryFailure::TlsUnavailable}) {
    TFakeStreamSockets sockets;
    TFakeTlsClient tls;
    tls.OpenFailure.Failure = failure;
    tls.OpenFailure.Detail = "why";
    const TDeliveryOutcome outcome =
        SendOverStream(Choose("tls"), Loopback(6514), kReport, sockets, tls);
    EXPECT_EQ(outcome, Outcome(failure, 0, false, std::nullopt, "why"));
    EXPECT_TRUE(sockets.Connections.empty());
  }
}

// A host name without an answer, 0.0.0.0 and :: name no server to connect to (Linux and Wine
// would connect to the local machine).
TEST(StreamSender, AServerWithoutAnAddressIsNeverConnected) {
  for (const TTargetFailure failure : {TTargetFailure::NoAnswer, TTargetFailure::Unspecified}) {
    TFakeStreamSockets sockets;
    TFakeTlsClient tls;
    const TServerTarget server{LoopbackTarget(514), failure};
    for (const char* transport : {"tcp", "tls"}) {
      const TDeliveryOutcome outcome =
          SendOverStream(Choose(transport), server, kReport, sockets, tls);
      EXPECT_EQ(outcome.Failure, TDeliveryFailure::NoAddress);
    }
    EXPECT_TRUE(sockets.Connections.empty());
    EXPECT_TRUE(tls.Policies.empty());
  }
}

}  // namespace
