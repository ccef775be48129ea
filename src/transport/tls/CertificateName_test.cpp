#include "transport/tls/CertificateName.h"

#include <gtest/gtest.h>

namespace {

TEST(CertificateName, DnsNamesWildcardsAndCommonNames) {
  using TNames = std::vector<std::string>;
  struct Case {
    const char* name;
    const char* expected;
    TNames dns;
    TNames common;
    bool matches;
  };
  const Case cases[] = {
      {"exact DNS name", "logs.example.com", {"logs.example.com"}, {}, true},
      {"one of several", "logs.example.com", {"a.example.com", "logs.example.com"}, {}, true},
      {"ASCII case ignored", "LOGS.Example.COM", {"logs.example.COM"}, {}, true},
      {"final dot ignored", "logs.example.com.", {"logs.example.com"}, {}, true},
      {"final dot in the certificate", "logs.example.com", {"logs.example.com."}, {}, true},
      {"another name", "logs.example.com", {"mail.example.com"}, {}, false},
      {"a prefix is no match", "logs.example.com", {"logs.example.co"}, {}, false},
      {"wildcard: one label", "logs.example.com", {"*.example.com"}, {}, true},
      {"wildcard: case ignored", "LOGS.EXAMPLE.com", {"*.Example.Com"}, {}, true},
      {"wildcard: never two labels", "a.logs.example.com", {"*.example.com"}, {}, false},
      {"wildcard: never no label", "example.com", {"*.example.com"}, {}, false},
      {"wildcard: never an empty label", ".example.com", {"*.example.com"}, {}, false},
      {"wildcard: only as the whole label", "foo.example.com", {"f*.example.com"}, {}, false},
      {"wildcard: only left-most", "logs.a.example.com", {"logs.*.example.com"}, {}, false},
      {"wildcard: never under one label", "example.com", {"*.com"}, {}, false},
      {"wildcard alone", "localhost", {"*"}, {}, false},
      {"a star in the expected name", "*.example.com", {"*.example.com"}, {}, false},
      {"common name without DNS names", "logs.example.com", {}, {"logs.example.com"}, true},
      {"common name wildcard", "logs.example.com", {}, {"*.example.com"}, true},
      {"common name ignored beside DNS names",
       "logs.example.com",
       {"other.example.com"},
       {"logs.example.com"},
       false},
      {"no names at all", "logs.example.com", {}, {}, false},
      {"empty expected name", "", {""}, {""}, false},
      {"UTF-8 compares by bytes", "l\xC3\xB6gs.example.com", {"L\xC3\xB6GS.example.com"}, {}, true},
      {"non-ASCII is not folded",
       "l\xC3\xB6gs.example.com",
       {"l\xC3\x96gs.example.com"},
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CertificateNameMatches(c.expected, c.dns, c.common), c.matches);
  }
}

}  // namespace
