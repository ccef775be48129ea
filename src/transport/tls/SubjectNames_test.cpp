/*
 * Builds DER by hand and checks what ReadSubjectAltName and ReadCommonNames make of it. Tlv,
 * Sequence and Attribute nest to form well-formed input, and the broken rows cut, extend or
 * mislabel the result. Both tables hold names with NUL bytes inside, which must come back at their
 * whole length.
 */
#include "transport/tls/SubjectNames.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// One DER element with a short or a two-byte length.
std::string Tlv(uint8_t tag, const std::string& content) {
  std::string der(1, static_cast<char>(tag));
  // Lengths from 0x80 up need the long form, where 0x82 announces two length bytes: 300 is written
  // as 82 01 2C. Content above 65535 bytes does not fit this helper.
  if (content.size() < 0x80) {
    der += static_cast<char>(content.size());
  } else {
    der += '\x82';
    der += static_cast<char>(content.size() >> 8);
    der += static_cast<char>(content.size() & 0xFF);
  }
  return der + content;
}

std::string Sequence(const std::string& content) { return Tlv(0x30, content); }

// A Name of one relative name per attribute: common names (2.5.4.3) or others.
std::string Attribute(const std::string& oid, uint8_t type, const std::string& value) {
  // A set around a sequence of identifier and value; `type` is the string tag, which lets a row
  // try each kind.
  return Tlv(0x31, Sequence(Tlv(0x06, oid) + Tlv(type, value)));
}
const std::string kCn = "\x55\x04\x03";
const std::string kOrganisation = "\x55\x04\x0A";

TEST(SubjectNames, AltNamesKeepTheirWholeLengthAndKind) {
  struct Case {
    const char* name;
    std::string der;
    bool read;
    std::vector<std::string> dns;
    std::vector<std::vector<uint8_t>> addresses;
  };
  // Sixteen bytes of 1, the length of an IPv6 address.
  const std::string ipv6(16, '\x01');
  // Literals with a NUL carry the s suffix, because a conversion from a plain C string would stop
  // at the first NUL. In the row cut short, the sequence announces 14 bytes but only 8 follow its
  // header; in the next one an entry announces 16 bytes and has 4.
  const Case cases[] = {
      {"two DNS names",
       Sequence(Tlv(0x82, "logs.vc.test") + Tlv(0x82, "*.vc.test")),
       true,
       {"logs.vc.test", "*.vc.test"},
       {}},
      {"a NUL inside a DNS name",
       Sequence(Tlv(0x82, "logs.vc.test\0.evil.test"s)),
       true,
       {"logs.vc.test\0.evil.test"s},
       {}},
      {"addresses of both families",
       Sequence(Tlv(0x87, "\x0a\x00\x00\x05"s) + Tlv(0x87, ipv6)),
       true,
       {},
       {{10, 0, 0, 5}, std::vector<uint8_t>(16, 1)}},
      {"an address of 5 bytes is none", Sequence(Tlv(0x87, "\x0a\x00\x00\x05\x00"s)), true, {}, {}},
      {"e-mail, URI and directory name only",
       Sequence(Tlv(0x81, "a@logs.vc.test") + Tlv(0x86, "https://logs.vc.test/") +
                Tlv(0xA4, Sequence(Attribute(kCn, 0x0C, "logs.vc.test")))),
       true,
       {},
       {}},
      {"a long entry",
       Sequence(Tlv(0x82, std::string(300, 'a'))),
       true,
       {std::string(300, 'a')},
       {}},
      {"empty", Sequence(""), true, {}, {}},
      {"cut short", Sequence(Tlv(0x82, "logs.vc.test")).substr(0, 10), false, {}, {}},
      {"an entry longer than the sequence", Sequence("\x82\x10logs"s), false, {}, {}},
      {"bytes after the sequence", Sequence(Tlv(0x82, "a.vc.test")) + "\x00"s, false, {}, {}},
      {"indefinite length", "\x30\x80\x82\x01\x61\x00\x00"s, false, {}, {}},
      {"no sequence", Tlv(0x31, Tlv(0x82, "logs.vc.test")), false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TServerCertificate facts;
    EXPECT_EQ(ReadSubjectAltName(c.der, facts), c.read);
    // Checked before the failing rows are left, since the flag must be set for unreadable bytes
    // too.
    EXPECT_TRUE(facts.HasSubjectAltName);
    // What was collected before a failure is not part of the expectation.
    if (!c.read) continue;
    EXPECT_EQ(facts.DnsNames, c.dns);
    EXPECT_EQ(facts.IpAddresses, c.addresses);
  }
}

TEST(SubjectNames, CommonNamesOfEveryStringKind) {
  struct Case {
    const char* name;
    std::string der;
    bool read;
    std::vector<std::string> names;
  };
  // Some literals are split after a hex escape, because a following letter such as the c of "code"
  // would be read as another hex digit. The UniversalString row holds two units of four bytes,
  // 0x0001F600 and 0x78, which become F0 9F 98 80 and x. An octet string (tag 0x04) fails only
  // because it is the value of a common name.
  const Case cases[] = {
      {"printable and UTF-8, in order, the organisation left out",
       Sequence(Attribute(kCn, 0x13, "logs.vc.test") + Attribute(kOrganisation, 0x0C, "VC") +
                Attribute(kCn, 0x0C,
                          "Logs \xc3\x9c"
                          "n\xc3\xaf"
                          "code")),
       true,
       {"logs.vc.test",
        "Logs \xc3\x9c"
        "n\xc3\xaf"
        "code"}},
      {"a NUL inside",
       Sequence(Attribute(kCn, 0x0C, "logs.vc.test\0.evil.test"s)),
       true,
       {"logs.vc.test\0.evil.test"s}},
      {"a NUL at the end",
       Sequence(Attribute(kCn, 0x16, "logs.vc.test\0"s)),
       true,
       {"logs.vc.test\0"s}},
      {"BMPString",
       Sequence(Attribute(kCn, 0x1E, "\x00l\x00o\x00g\x00\xdc"s)),
       true,
       {"log\xc3\x9c"}},
      {"BMPString with a NUL",
       Sequence(Attribute(kCn, 0x1E, "\x00l\x00\x00\x00g"s)),
       true,
       {"l\0g"s}},
      {"UniversalString",
       Sequence(Attribute(kCn, 0x1C, "\x00\x01\xf6\x00\x00\x00\x00x"s)),
       true,
       {"\xf0\x9f\x98\x80x"}},
      {"two attributes in one relative name",
       Sequence(Tlv(0x31, Sequence(Tlv(0x06, kCn) + Tlv(0x13, "a.vc.test")) +
                              Sequence(Tlv(0x06, kCn) + Tlv(0x13, "b.vc.test")))),
       true,
       {"a.vc.test", "b.vc.test"}},
      {"no common name", Sequence(Attribute(kOrganisation, 0x13, "VC")), true, {}},
      {"BMPString of an odd length", Sequence(Attribute(kCn, 0x1E, "\x00l\x00"s)), false, {}},
      {"a common name that is no string", Sequence(Attribute(kCn, 0x04, "logs")), false, {}},
      {"cut short", Sequence(Attribute(kCn, 0x13, "logs.vc.test")).substr(0, 12), false, {}},
      {"no set", Sequence(Sequence(Tlv(0x06, kCn) + Tlv(0x13, "a"))), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> names;
    EXPECT_EQ(ReadCommonNames(c.der, names), c.read);
    // Names gathered before a failure are not compared.
    if (c.read) {
      EXPECT_EQ(names, c.names);
    }
  }
}

}  // namespace
