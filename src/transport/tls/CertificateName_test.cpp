/*
 * Checks CertificateNameMatches with two tables of cases. The first varies only DNS names and
 * common names, built through WithNames, and covers wildcards, final dots and letter case. The
 * second sets the certificate's name fields one by one, so address entries and the
 * alternative-name flag can vary independently of the DNS names. Each row gets a certificate of
 * its own, so the order of rows does not matter.
 */
#include "transport/tls/CertificateName.h"

#include <gtest/gtest.h>

namespace {

using TNames = std::vector<std::string>;
using TAddresses = std::vector<std::vector<uint8_t>>;

// Derives the flag from `dns`: an empty list stands for a certificate without any alternative
// name, which lets the common names be consulted. The flag has to be set before the move, which
// leaves `dns` with unspecified contents.
TServerCertificate WithNames(TNames dns, TNames common) {
  TServerCertificate certificate;
  certificate.HasSubjectAltName = !dns.empty();
  certificate.DnsNames = std::move(dns);
  certificate.CommonNames = std::move(common);
  return certificate;
}

TEST(CertificateName, DnsNamesWildcardsAndCommonNames) {
  struct Case {
    const char* name;
    const char* expected;
    TNames dns;
    TNames common;
    bool matches;
  };
  // The UTF-8 rows differ in the bytes C3 B6 and C3 96. Only ASCII letters are folded, so "L"
  // equals "l" while the two-byte letter must agree byte for byte. The "g" after each escape also
  // ends it; a letter from a to f there would be read as another hexadecimal digit.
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
    // Adds the row's name to a failure message, since the check below reports the same source
    // position for each row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CertificateNameMatches(c.expected, WithNames(c.dns, c.common)), c.matches);
  }
}

// Addresses against iPAddress entries, which alternative names silence the common name, and
// names with an embedded NUL.
TEST(CertificateName, AddressesAltNameKindsAndNulBytes) {
  using namespace std::string_literals;
  const std::vector<uint8_t> v4 = {10, 0, 0, 5};
  // 2001:db8::5 in network byte order. The "::" stands for five zero groups, ten bytes; the
  // eleventh zero is the high byte of the last group, 0005.
  const std::vector<uint8_t> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5};
  struct Case {
    const char* name;
    // A std::string, unlike in the table above, because a NUL ends a C string: the expected name
    // would be cut to "logs.example.com" and its NUL would never reach the matcher. The `s` suffix
    // on the literals keeps their full length for the same reason.
    std::string expected;
    TNames dns;
    TAddresses addresses;
    // Given separately from the lists, so a row can describe alternative names of a kind that
    // neither `dns` nor `addresses` holds. Deriving it from the lists would turn that row into the
    // one without any alternative name, where the common name does match.
    bool has_alt_name;
    TNames common;
    bool matches;
  };
  const Case cases[] = {
      {"IPv4 address entry", "10.0.0.5", {}, {v4}, true, {}, true},
      {"IPv4 as a literal of another form", "10.0.0.005", {}, {v4}, true, {}, true},
      {"another IPv4 address", "10.0.0.6", {}, {v4}, true, {}, false},
      {"IPv6 address entry", "2001:db8::5", {}, {v6}, true, {}, true},
      {"IPv6 compared as an address, not as text",
       "2001:0DB8:0:0::0005",
       {},
       {v4, v6},
       true,
       {},
       true},
      {"IPv6 bracketed", "[2001:db8::5]", {}, {v6}, true, {}, true},
      {"an IPv4 entry is not the IPv6 address", "::ffff:10.0.0.5", {}, {v4}, true, {}, false},
      {"an address is no DNS name", "10.0.0.5", {"10.0.0.5"}, {}, true, {}, false},
      {"an address is no common name", "10.0.0.5", {}, {}, false, {"10.0.0.5"}, false},
      {"a host name is no address entry", "logs.example.com", {}, {v4}, true, {}, false},
      {"common name beside only address entries",
       "logs.example.com",
       {},
       {v4},
       true,
       {"logs.example.com"},
       false},
      {"common name beside other kinds of alternative name (e-mail, URI)",
       "logs.example.com",
       {},
       {},
       true,
       {"logs.example.com"},
       false},
      {"common name without any alternative name",
       "logs.example.com",
       {},
       {},
       false,
       {"logs.example.com"},
       true},
      {"NUL in a DNS name",
       "logs.example.com",
       {"logs.example.com\0.evil.test"s},
       {},
       true,
       {},
       false},
      {"NUL in a common name",
       "logs.example.com",
       {},
       {},
       false,
       {"logs.example.com\0.evil.test"s},
       false},
      {"NUL in a wildcard name",
       "logs.example.com",
       {"*.example.com\0.evil.test"s},
       {},
       true,
       {},
       false},
      {"NUL in the expected name",
       "logs.example.com\0.evil.test"s,
       {"logs.example.com\0.evil.test"s},
       {},
       true,
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TServerCertificate certificate;
    certificate.DnsNames = c.dns;
    certificate.IpAddresses = c.addresses;
    certificate.HasSubjectAltName = c.has_alt_name;
    certificate.CommonNames = c.common;
    EXPECT_EQ(CertificateNameMatches(c.expected, certificate), c.matches);
  }
}

}  // namespace
