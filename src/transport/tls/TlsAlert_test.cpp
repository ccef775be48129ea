/*
 * Runs FailureForServerAlert over alert numbers, written out as numbers so that a wrong constant
 * in the code shows up here.
 */
#include "transport/tls/TlsAlert.h"

#include <gtest/gtest.h>

namespace {

TEST(TlsAlert, ServerAlertsNameTheirFailure) {
  using enum TDeliveryFailure;
  struct Case {
    int alert;
    bool requested;  // the server had asked for our certificate
    TDeliveryFailure failure;
  };
  // 40 is listed with both values of the flag, since its result turns on it. 10, 20, 80 and 112
  // stand for the alerts that fall to the default.
  const Case cases[] = {
      {70, false, VersionOrCipher},  {71, true, VersionOrCipher},   {40, false, VersionOrCipher},
      {40, true, ClientCertRefused}, {42, true, ClientCertRefused}, {43, true, ClientCertRefused},
      {44, true, ClientCertRefused}, {45, true, ClientCertRefused}, {46, true, ClientCertRefused},
      {48, true, ClientCertRefused}, {49, true, ClientCertRefused}, {116, false, ClientCertRefused},
      {10, false, HandshakeFailed},  {20, true, HandshakeFailed},   {80, false, HandshakeFailed},
      {112, false, HandshakeFailed},
  };
  for (const Case& c : cases) {
    // Names the alert and the flag, to tell the two rows for 40 apart.
    SCOPED_TRACE(std::to_string(c.alert) + (c.requested ? ", certificate asked for" : ""));
    EXPECT_EQ(FailureForServerAlert(c.alert, c.requested), c.failure);
  }
}

}  // namespace
