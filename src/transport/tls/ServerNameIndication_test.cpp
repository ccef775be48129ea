/*
 * Checks SniHostName on host names, address literals and empty input.
 */
#include "transport/tls/ServerNameIndication.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerNameIndication, HostNamesOnlyWithoutTheFinalDot) {
  struct Case {
    const char* name;
    const char* sni;
  };
  // "10.1.2.3." and "." give nothing only if the dot is removed before the tests for an address
  // and for an empty name.
  const Case cases[] = {
      {"logs.vc.test", "logs.vc.test"},
      {"logs.vc.test.", "logs.vc.test"},
      {"LOGS01", "LOGS01"},
      {"cafe", "cafe"},  // no colon: a host name
      {"127.0.0.1", ""},
      {"10.1.2.3.", ""},
      {"::1", ""},
      {"fe80::1", ""},
      {"", ""},
      {".", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SniHostName(c.name), c.sni);
  }
}

}  // namespace
