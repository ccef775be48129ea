/*
 * Checks ChooseTransport through tables of settings, without a socket or a resolver. Each row
 * starts from fresh settings, so no key carries over from the row before. The first table covers
 * kind, framing and port, the second the TLS policy, and the third lists of pins. Where a row
 * expects an error, the comparison stops there, because the remaining fields of a refused choice
 * have no promised values.
 */
#include "transport/TransportChoice.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The prefix and 64 hex digits, 71 characters in all. The tests shorten or extend this text to get
// lists that must fail.
const char kPin[] = "sha256:3f0a1b2c3d4e5f60718293a4b5c6d7e8f90112233445566778899aabbccddeef";

TEST(Transport, KindFramingAndDefaultPort) {
  struct Case {
    const char* transport;
    const char* framing;
    TTransportKind kind;
    TStreamFraming expected_framing;
    uint16_t port;
    const char* error;
  };
  using enum TTransportKind;
  using enum TStreamFraming;
  // The UDP rows with "lf" and "bogus" show that an unused framing key neither changes the choice
  // nor makes an error. In the rows with an error text, the kind, framing and port are
  // placeholders that are not compared.
  const Case cases[] = {
      {"", "", Udp, OctetCounting, 514, ""},
      {"udp", "lf", Udp, OctetCounting, 514, ""},  // framing is read for tcp only
      {"UDP", "bogus", Udp, OctetCounting, 514, ""},
      {"tcp", "", Tcp, OctetCounting, 514, ""},
      {"Tcp", "OCTET", Tcp, OctetCounting, 514, ""},
      {"tcp", "lf", Tcp, LineFeed, 514, ""},
      {" tcp ", " LF ", Tcp, LineFeed, 514, ""},
      {"tcp", "crlf", Tcp, OctetCounting, 514, "TcpFraming=crlf is not octet or lf"},
      {"tls", "lf", Tls, OctetCounting, 6514, ""},  // TLS: always octet counting
      {"TLS", "", Tls, OctetCounting, 6514, ""},
      {"tsl", "", Udp, OctetCounting, 514, "Transport=tsl is not udp, tcp or tls"},
      {"tcp+tls", "", Udp, OctetCounting, 514, "Transport=tcp+tls is not udp, tcp or tls"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.transport) + "/" + c.framing);
    TDeliverySettings delivery;
    delivery.Transport = c.transport;
    delivery.TcpFraming = c.framing;
    const TTransportChoice choice = ChooseTransport(delivery, "logs.example.com");
    EXPECT_EQ(choice.Error, c.error);
    if (!choice.Error.empty()) continue;
    EXPECT_EQ(choice.Kind, c.kind);
    EXPECT_EQ(choice.Framing, c.expected_framing);
    EXPECT_EQ(choice.DefaultPort, c.port);
  }
}

TEST(Transport, TlsPolicyFromTheKeysAndTheServerText) {
  struct Case {
    const char* name;
    const char* server;
    // Changes the settings after the shared values below are in place, so a row names only the
    // keys it is about.
    std::function<void(TDeliverySettings&)> keys;
    const char* server_name;  // the policy's ServerName
    const char* error;
  };
  // Each row already has a client certificate file from the loop below, which is why the last one
  // needs only a store to produce the conflict. The addresses are expected back exactly as
  // written, brackets included: the choice passes the text on and does not normalise it.
  const Case cases[] = {
      {"host name", "logs.example.com", [](TDeliverySettings&) {}, "logs.example.com", ""},
      {"host name trimmed", " logs.example.com ", [](TDeliverySettings&) {}, "logs.example.com",
       ""},
      {"TlsServerName before the host name", "10.0.0.5.nip.example",
       [](TDeliverySettings& d) { d.TlsServerName = "logs.example.com"; }, "logs.example.com", ""},
      {"IPv4 address with TlsServerName", "192.0.2.10",
       [](TDeliverySettings& d) { d.TlsServerName = "logs.example.com"; }, "logs.example.com", ""},
      {"IPv4 address alone: the certificate must carry it", "192.0.2.10", [](TDeliverySettings&) {},
       "192.0.2.10", ""},
      {"IPv6 address alone: the certificate must carry it", "[2001:db8::5]",
       [](TDeliverySettings&) {}, "[2001:db8::5]", ""},
      {"a host name of hex letters is no address", "cafe", [](TDeliverySettings&) {}, "cafe", ""},
      {"IPv4 address with a pin", "192.0.2.10", [](TDeliverySettings& d) { d.TlsPinSha256 = kPin; },
       "192.0.2.10", ""},
      {"IPv6 address, insecure", "::1", [](TDeliverySettings& d) { d.TlsInsecure = true; }, "::1",
       ""},
      {"pin that is no pin", "logs.example.com",
       [](TDeliverySettings& d) { d.TlsPinSha256 = "3f0a"; }, "",
       "TlsPinSha256 is not sha256: and 64 hex digits"},
      {"empty server", "", [](TDeliverySettings&) {}, "",
       "TlsServerName is needed for a server without a name"},
      {"empty server with a pin", "", [](TDeliverySettings& d) { d.TlsPinSha256 = kPin; }, "", ""},
      {"a client certificate from the file and from the store", "logs.example.com",
       [](TDeliverySettings& d) { d.TlsClientCertStore = "computer"; }, "",
       "TlsClientCert and TlsClientCertStore name two client certificates"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDeliverySettings delivery;
    delivery.Transport = "tls";
    delivery.TlsCaFile = "/etc/ca.pem";
    delivery.TlsClientCert = "/etc/me.p12";
    c.keys(delivery);
    const TTransportChoice choice = ChooseTransport(delivery, c.server);
    EXPECT_EQ(choice.Error, c.error);
    if (!choice.Error.empty()) continue;
    EXPECT_EQ(choice.Tls.ServerName, c.server_name);
    EXPECT_EQ(choice.Tls.CaFile, "/etc/ca.pem");
    EXPECT_EQ(choice.Tls.ClientCertFile, "/etc/me.p12");
    // The expected list follows from the row's own settings: this table uses kPin as its only
    // valid pin, so one digest or none is enough.
    EXPECT_EQ(choice.Tls.Pins, delivery.TlsPinSha256.empty()
                                   ? std::vector<TSha256Digest>{}
                                   : std::vector<TSha256Digest>{*ParsePinSha256(kPin)});
    EXPECT_EQ(choice.Tls.Insecure, delivery.TlsInsecure);
  }
}

// Several pins, separated by commas, each accepting its own certificate; any one that is no
// pin fails them all.
TEST(Transport, SeveralPins) {
  // Upper-case digits, while kPin has lower-case ones: the rows with two pins need both spellings
  // to parse.
  const std::string other = "sha256:" + std::string(64, 'A');
  struct Case {
    std::string pins;
    size_t count;  // 1: kPin, 2: kPin and other
    bool error;
  };
  // The spaces around the commas are trimmed from each piece. A trailing comma leaves an empty
  // last piece, which counts as a bad pin, so the whole list fails although its first pin is good.
  const Case cases[] = {
      {kPin, 1, false},
      {std::string(kPin) + "," + other, 2, false},
      {" " + std::string(kPin) + " , " + other + " ", 2, false},
      {std::string(kPin) + ",", 0, true},
      {std::string(kPin) + ",3f0a", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pins);
    TDeliverySettings delivery;
    delivery.Transport = "tls";
    delivery.TlsPinSha256 = c.pins;
    const TTransportChoice choice = ChooseTransport(delivery, "192.0.2.10");
    EXPECT_EQ(!choice.Error.empty(), c.error);
    if (c.error) continue;
    // The order matters in this comparison: digests are kept in the order of the text, kPin first.
    std::vector<TSha256Digest> expected{*ParsePinSha256(kPin)};
    if (c.count == 2) expected.push_back(*ParsePinSha256(other));
    EXPECT_EQ(choice.Tls.Pins, expected);
  }
}

}  // namespace
