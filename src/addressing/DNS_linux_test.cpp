#include <gtest/gtest.h>

#include "Gate.h"

#include "addressing/DNS.h"

// The system resolver of this machine; numeric texts and /etc/hosts need no network.

namespace {

TEST(GetAddrInfoQuery, ANumericTextThatIsNoLiteralNamesNoHost) {
  // getaddrinfo would read each as an address (inet_aton(3) shorthand, a scoped or mapped IPv6
  // address); none is a literal of the program's own, and none is a host name either.
  const char* const texts[] = {"127.1",          "0x7f000001",  "2130706433", "0177.1",
                               "127.0.1",        "1.2.3",       "0x7f.1",     "fe80::1%1",
                               "::ffff:1.2.3.4", "1::2:3.4.5.6"};
  const std::unique_ptr<TDnsQuery> dns = MakeDnsQuery();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(dns->Query(text, kDnsTypeA), std::nullopt);
    EXPECT_EQ(dns->Query(text, kDnsTypeAaaa), std::nullopt);
    EXPECT_EQ(ResolveHostName(*dns, text, DeadlineIn(kHostLookupLimit)), std::nullopt);
  }
}

TEST(GetAddrInfoQuery, AHostNameIsStillLookedUp) {
  // /etc/hosts names localhost on every Debian machine.
  const std::unique_ptr<TDnsQuery> dns = MakeDnsQuery();
  EXPECT_EQ(ResolveHostName(*dns, "localhost", DeadlineIn(kHostLookupLimit)),
            (THostAddress{THostAddress::kIPv4, {127, 0, 0, 1}}));
}

}  // namespace
