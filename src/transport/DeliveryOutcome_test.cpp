#include "transport/DeliveryOutcome.h"

#include <gtest/gtest.h>

namespace {

TDeliveryOutcome Outcome(TDeliveryFailure failure, int number = 0, std::string detail = "",
                         std::optional<TSha256Digest> certificate = std::nullopt,
                         bool insecure = false) {
  return {failure, number, std::move(detail), certificate, insecure};
}

TEST(DeliveryOutcome, EveryFailureHasItsText) {
  TSha256Digest digest{};
  digest[0] = 0xAB;
  digest[31] = 0x01;
  const std::string fingerprint =
      "sha256:AB:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:"
      "00:00:00:00:01";
  using enum TDeliveryFailure;
  struct Case {
    TDeliveryOutcome outcome;
    std::string text;
  };
  const Case cases[] = {
      {Outcome(None), ""},
      {Outcome(None, 0, "", std::nullopt, true), ""},
      {Outcome(Settings, 0, "Transport=x is not udp, tcp or tls"),
       "settings: Transport=x is not udp, tcp or tls"},
      {Outcome(TlsUnavailable, 0, "not available on this build yet"),
       "TLS not available: not available on this build yet"},
      {Outcome(UdpSocket, 97), "Could not create UDP socket [97]"},
      {Outcome(UdpSend, 0), "SendTo error [0]"},  // the number even when it is 0
      {Outcome(NoTimeLeft), "not tried, no time left"},
      {Outcome(NoAddress), "no address for the server"},
      {Outcome(Refused, 111), "connection refused [111]"},
      {Outcome(NoAnswerInTime), "no answer in time"},
      {Outcome(NoAnswerInTime, 0, "", std::nullopt, true),
       "no answer in time (TlsInsecure=1: the server is not checked)"},
      {Outcome(ConnectionFailed, 113), "connection failed [113]"},
      {Outcome(ConnectionLost, 104), "connection lost [104]"},
      {Outcome(NotTrusted, 0, "", digest), "certificate not trusted (" + fingerprint + ")"},
      {Outcome(NameMismatch, 0, "not for logs.example.com", digest),
       "name mismatch: not for logs.example.com (" + fingerprint + ")"},
      {Outcome(PinMismatch, 0, "", digest), "pin mismatch (" + fingerprint + ")"},
      {Outcome(Expired, 0, "", digest), "certificate expired (" + fingerprint + ")"},
      {Outcome(TooWeak, 0, "a key of 1024 bits", digest),
       "certificate key or signature too weak: a key of 1024 bits (" + fingerprint + ")"},
      {Outcome(NotForServers, 0, "", digest), "certificate not for servers (" + fingerprint + ")"},
      {Outcome(ClientCertRefused), "client certificate refused"},
      {Outcome(VersionOrCipher), "TLS version or cipher refused"},
      {Outcome(HandshakeFailed, 0, "An unexpected TLS packet was received."),
       "TLS handshake failed: An unexpected TLS packet was received."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FailureText(c.outcome), c.text);
  }
}

}  // namespace
