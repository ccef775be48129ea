/*
 * Holds the status and protocol mappings to fixed expectations, without calling Windows. The codes
 * are written out again instead of being shared with the tested tables, so a row changed there by
 * mistake fails here. In the table-driven tests a trace names the current row, because the
 * expectations sit in a shared loop.
 */
#include "transport/tls/SchannelStatus.h"

#include <gtest/gtest.h>

namespace {

// Goes through FailureForServerAlert as well, so a change to the alert mapping can fail this test
// while the status table is untouched.
TEST(SchannelStatus, StatusesNameTheAlertTheyStandFor) {
  using enum TDeliveryFailure;
  struct Case {
    uint32_t status;
    bool requested;  // the server had asked for our certificate
    TDeliveryFailure failure;
    const char* detail;
  };
  // 0x80090326 appears with both values of `requested` because its result depends on it.
  // 0x80090331 stays VersionOrCipher even when a certificate was asked for, and 0x80090327 is
  // ClientCertRefused even when none was.
  const Case cases[] = {
      // handshake_failure: about our certificate once the server had asked for one
      {0x80090326, false, VersionOrCipher, ""},
      {0x80090326, true, ClientCertRefused, ""},
      {0x80090302, false, VersionOrCipher, ""},
      {0x80090331, true, VersionOrCipher, ""},
      {0x80090327, false, ClientCertRefused, ""},
      {0x80090328, true, ClientCertRefused, ""},
      {0x80090325, true, ClientCertRefused, ""},
      {0x80092010, true, ClientCertRefused, ""},
      {0x8009030C, false, ClientCertRefused, ""},
      {0x80090320, false, ClientCertRefused, "the server wants a client certificate"},
      // Wine's answer to every alert: it says nothing more
      {0x80090304, true, HandshakeFailed, "SEC_E_INTERNAL_ERROR (0x80090304)"},
      {0x8009030F, false, HandshakeFailed, "SEC_E_MESSAGE_ALTERED (0x8009030F)"},
      {0x80090308, false, HandshakeFailed, "SEC_E_INVALID_TOKEN (0x80090308)"},
      {0x80090322, true, HandshakeFailed, "SEC_E_WRONG_PRINCIPAL (0x80090322)"},
      {0x8009035E, false, HandshakeFailed, "0x8009035E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SchannelStatusText(c.status) + (c.requested ? ", certificate asked for" : ""));
    const TDeliveryOutcome outcome = SchannelFailure(c.status, c.requested);
    EXPECT_EQ(outcome.Failure, c.failure);
    // An empty expectation counts too: a failure that came from an alert must carry no status
    // text.
    EXPECT_EQ(outcome.Detail, c.detail);
    // The status is no socket error; it travels only in Detail.
    EXPECT_EQ(outcome.ErrorNumber, 0);
  }
}

TEST(SchannelStatus, TextsCarryTheCodeInHex) {
  EXPECT_EQ(SchannelStatusText(0x80090326), "SEC_E_ILLEGAL_MESSAGE (0x80090326)");
  // No row has this code, so the bare number is expected, padded to eight digits; zero below is
  // padded the same way.
  EXPECT_EQ(SchannelStatusText(0x00090312), "0x00090312");
  EXPECT_EQ(SchannelStatusText(0), "0x00000000");
}

TEST(SchannelStatus, NegotiatedProtocolBitsNameTheVersion) {
  struct Case {
    uint32_t protocol;  // SecPkgContext_ConnectionInfo's dwProtocol
    TTlsVersion version;
  };
  // The five known versions, then values that must not be taken for one: 0x00000400 is only one
  // bit away from the client's TLS 1.2.
  const Case cases[] = {
      {0x00002000, TTlsVersion::Tls13},   {0x00000800, TTlsVersion::Tls12},
      {0x00000200, TTlsVersion::Tls11},   {0x00000080, TTlsVersion::Tls10},
      {0x00000020, TTlsVersion::Ssl3},    {0x00000008, TTlsVersion::Unknown},  // SSL 2.0
      {0x00000A00, TTlsVersion::Unknown},  // two at once is none of them
      {0x00000400, TTlsVersion::Unknown},  // TLS 1.2 of a server
      {0x00020000, TTlsVersion::Unknown},  // DTLS 1.0
      {0, TTlsVersion::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SchannelStatusText(c.protocol));
    EXPECT_EQ(SchannelProtocolVersion(c.protocol), c.version);
  }
}

}  // namespace
