#include "transport/SchannelStatus.h"

#include <gtest/gtest.h>

namespace {

TEST(SchannelStatus, StatusesNameTheAlertTheyStandFor) {
  using enum TDeliveryFailure;
  struct Case {
    uint32_t status;
    bool requested;  // the server had asked for our certificate
    TDeliveryFailure failure;
    const char* detail;
  };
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
    EXPECT_EQ(outcome.Detail, c.detail);
    EXPECT_EQ(outcome.ErrorNumber, 0);
  }
}

TEST(SchannelStatus, TextsCarryTheCodeInHex) {
  EXPECT_EQ(SchannelStatusText(0x80090326), "SEC_E_ILLEGAL_MESSAGE (0x80090326)");
  EXPECT_EQ(SchannelStatusText(0x00090312), "0x00090312");
  EXPECT_EQ(SchannelStatusText(0), "0x00000000");
}

TEST(SchannelStatus, OnlyTls12AndLaterNegotiatedAreAccepted) {
  struct Case {
    uint32_t protocol;    // SecPkgContext_ConnectionInfo's dwProtocol
    const char* refusal;  // empty: accepted
  };
  const Case cases[] = {
      {0x00000800, ""},  // TLS 1.2
      {0x00002000, ""},  // TLS 1.3
      {0x00000200, "TLS 1.1 negotiated"},
      {0x00000080, "TLS 1.0 negotiated"},
      {0x00000020, "SSL 3.0 negotiated"},
      {0x00000008, "SSL 2.0 negotiated"},
      {0x00000A00, "TLS 1.1 negotiated"},             // a 1.2 bit beside it does not make it 1.2
      {0x00000801, "an unknown version negotiated"},  // a server bit, none of ours
      {0, "an unknown version negotiated"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SchannelStatusText(c.protocol));
    const TDeliveryOutcome outcome = SchannelVersionVerdict(c.protocol);
    if (*c.refusal == '\0') {
      EXPECT_TRUE(outcome.Delivered()) << outcome.Detail;
      continue;
    }
    EXPECT_EQ(FailureText(outcome), std::string("TLS version or cipher refused: ") + c.refusal);
  }
}

}  // namespace
