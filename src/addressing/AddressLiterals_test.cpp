#include "addressing/AddressLiterals.h"

#include <gtest/gtest.h>

#include "Gate.h"

#include <string>
#include <vector>

#include "FakeDnsQuery.h"

namespace {

using Groups = std::array<uint16_t, 8>;

Groups GroupsOf(const std::array<uint8_t, 16>& bytes) {
  Groups groups{};
  for (size_t i = 0; i < 8; ++i) {
    groups[i] = static_cast<uint16_t>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
  }
  return groups;
}

TEST(HexText, DigitsOfEitherCaseAndLeadingValue) {
  struct Case {
    const char* text;
    bool hex;
    uint32_t value;
  };
  const Case cases[] = {
      {"", true, 0},
      {"fe80", true, 0xFE80},
      {"FE80", true, 0xFE80},
      {"0000FFFF", true, 0xFFFF},
      {"12g4", false, 0x12},
      {"g", false, 0},
      {" 1", false, 0},
      {"FFFFFFFF", true, 0xFFFFFFFF},
      {"100000000", true, 0xFFFFFFFF},
      {"00000000000000000001", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(IsHexText(c.text), c.hex);
    EXPECT_EQ(HexTextValue(c.text), c.value);
  }
}

TEST(IPv6Literal, TestAndConversionTable) {
  struct Case {
    const char* text;
    bool literal;
    Groups groups;  // checked for literals only
  };
  const Case cases[] = {
      {"fe80::1", true, {0xfe80, 0, 0, 0, 0, 0, 0, 1}},
      {"FE80::1", true, {0xfe80, 0, 0, 0, 0, 0, 0, 1}},
      {" fe80::1 ", true, {0xfe80, 0, 0, 0, 0, 0, 0, 1}},
      {"2001:db8::1", true, {0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}},
      {"1:2:3:4:5:6:7:8", true, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1:2:3", true, {1, 2, 3, 0, 0, 0, 0, 0}},
      {"cafe:", true, {0xcafe, 0, 0, 0, 0, 0, 0, 0}},
      {"cafe::1", true, {0xcafe, 0, 0, 0, 0, 0, 0, 1}},
      {"[cafe::]", true, {0xcafe, 0, 0, 0, 0, 0, 0, 0}},
      {":1", true, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"1:", true, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"[fe80::1]:514", true, {0xfe80, 0, 0, 0, 0, 0, 0, 1}},
      {"[ fe80::1 ]", true, {0xfe80, 0, 0, 0, 0, 0, 0, 1}},
      {"0000FFFF:", true, {0xffff, 0, 0, 0, 0, 0, 0, 0}},
      {"1:2:3:4:5:6::8", true, {1, 2, 3, 4, 5, 6, 0, 8}},
      {"1:2:3:4:5:6:7:", true, {1, 2, 3, 4, 5, 6, 7, 0}},
      // A "::" at either end is one run of zero groups.
      {"::1", true, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"::", true, {}},
      {"1::", true, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"fe80::", true, {0xfe80, 0, 0, 0, 0, 0, 0, 0}},
      {"[::1]", true, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"[::1]:514", true, {0, 0, 0, 0, 0, 0, 0, 1}},
      {"::2:3:4:5:6:7:8", true, {0, 2, 3, 4, 5, 6, 7, 8}},
      {"1:2:3:4:5:6:7::", true, {1, 2, 3, 4, 5, 6, 7, 0}},
      // Without a colon the text names a host, however hexadecimal it looks.
      {"cafe", false, {}},
      {"dc01", false, {}},
      {"514", false, {}},
      {"0000FFFF", false, {}},
      {"[cafe]", false, {}},
      {"[cafe]:514", false, {}},
      {"[]", false, {}},
      {"1::2::3", false, {}},
      {":::", false, {}},
      {"::1::", false, {}},
      {"::1:", false, {}},
      {"[fe80::1", false, {}},
      {"12345:", false, {}},
      {"100000000:", false, {}},
      {"192.168.1.1", false, {}},
      {"fe80::1%3", false, {}},
      {"::ffff:1.2.3.4", false, {}},
      {"g::1", false, {}},
      {"", false, {}},
      {"   ", false, {}},
      // More than eight fields: nine groups, or eight groups and an empty field.
      {"1:2:3:4:5:6:7:8:9", false, {}},
      {"1:2:3:4:5:6:7:8:", false, {}},
      {":1:2:3:4:5:6:7:8", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(IsIPv6Literal(c.text), c.literal);
    if (c.literal) {
      EXPECT_EQ(GroupsOf(IPv6LiteralToBytes(c.text)), c.groups);
    }
  }
}

TEST(IPv6Literal, ConversionOfLongTextsStopsAtEightGroups) {
  EXPECT_EQ(GroupsOf(IPv6LiteralToBytes("1:2:3:4:5:6:7:8:9:a")), (Groups{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(GroupsOf(IPv6LiteralToBytes("1:2:3:4:5:6:7::9")), (Groups{1, 2, 3, 4, 5, 6, 7, 0}));
}

TEST(IPv4Literal, TestAndAddressTable) {
  struct Case {
    const char* text;
    bool literal;
    std::array<uint8_t, 4> address;
  };
  const Case cases[] = {
      {"192.168.1.1", true, {192, 168, 1, 1}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {"0.1.2.3", false, {}},
      {"1.2.3.256", false, {}},
      {"1.2.3", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.2.3.4.", false, {}},
      {"1..3.4", false, {}},
      {"0x7f.0.0.1", true, {127, 0, 0, 1}},
      {"01.02.03.04", true, {1, 2, 3, 4}},
      {" 10.0.0.1 ", true, {10, 0, 0, 1}},
      {"10 .0.0.1", true, {10, 0, 0, 1}},
      {"10.0.0.1:514", false, {}},
      {"-1.0.0.1", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("text \"") + c.text + "\"");
    EXPECT_EQ(IsIPv4Literal(c.text), c.literal);
    EXPECT_EQ(IPv4LiteralToAddress(c.text), c.address);
  }
}

THostAddress Answer(uint8_t family, uint8_t first_byte) {
  THostAddress address;
  address.Family = family;
  address.Address[0] = first_byte;
  return address;
}

TEST(IsIPv6Target, LiteralsDecideAloneHostNamesByTheirFirstAnswer) {
  struct Case {
    const char* text;
    std::optional<THostAddress> resolver_answer;
    bool ipv6;
    bool looked_up;
  };
  const THostAddress v4 = Answer(THostAddress::kIPv4, 10);
  const THostAddress v6 = Answer(THostAddress::kIPv6, 0x20);
  const Case cases[] = {
      {"fe80::1", v4, true, false},      {"[::1", v4, false, true},
      {"192.168.1.1", v6, false, false}, {"cafe", v4, false, true},
      {"dc01", v6, true, true},          {"cafe::1", v4, true, false},
      {"::1", v4, true, false},          {"0.1.2.3", v4, false, true},
      {"", std::nullopt, false, true},   {"v6only.example", v6, true, true},
      {"v4.example", v4, false, true},   {"missing.example", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("server \"") + c.text + "\"");
    TFakeDnsQuery dns;
    if (c.resolver_answer) dns.Answer(c.text, *c.resolver_answer);
    std::optional<THostAddress> answer = v4;  // a stale value must not survive
    EXPECT_EQ(IsIPv6Target(c.text, answer, dns, DeadlineIn(kHostLookupLimit)), c.ipv6);
    if (c.looked_up) {
      const std::vector<std::pair<std::string, uint16_t>> once = {{c.text, kDnsTypeA},
                                                                  {c.text, kDnsTypeAaaa}};
      EXPECT_EQ(dns.Asked, once);
      EXPECT_EQ(answer, c.resolver_answer);
    } else {
      EXPECT_TRUE(dns.Asked.empty());
      EXPECT_EQ(answer, std::nullopt);
    }
  }
}

}  // namespace
