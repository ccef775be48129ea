#include "addressing/ServerTarget.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeDnsQuery.h"
#include "Gate.h"

namespace {

std::array<uint8_t, 16> Bytes(std::initializer_list<uint8_t> leading, uint8_t last = 0) {
  std::array<uint8_t, 16> bytes{};
  std::copy(leading.begin(), leading.end(), bytes.begin());
  if (last != 0) bytes[15] = last;
  return bytes;
}

TEST(PortFromText, IntegerTextWithTheDefaultLowSixteenBits) {
  struct Case {
    const char* text;
    uint16_t default_port;
    uint16_t port;
  };
  const Case cases[] = {
      {"", 514, 514},        {"abc", 514, 514},    {"1514 ", 514, 514}, {" 1514", 514, 1514},
      {"0x202", 514, 514},   {"70000", 514, 4464}, {"-1", 514, 65535},  {"0", 514, 0},
      {"$FFFF", 514, 65535}, {"65536", 514, 0},    {"514", 514, 514},   {"", 6514, 6514},
      {"abc", 6514, 6514},   {"514", 6514, 514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("port text \"") + c.text + "\" default " +
                 std::to_string(c.default_port));
    EXPECT_EQ(PortFromText(c.text, c.default_port), c.port);
  }
}

TEST(ResolveServerTarget, LiteralsHostNameAnswersAndNamedFailures) {
  THostAddress v6_answer{THostAddress::kIPv6, Bytes({0x20, 0x01, 0x0d, 0xb8}, 7)};
  THostAddress v4_answer{THostAddress::kIPv4, Bytes({10, 1, 2, 3})};
  v4_answer.Address[15] = 0xEE;  // bytes past the IPv4 answer's four are not used
  const THostAddress zero4{THostAddress::kIPv4, {}};
  struct Case {
    const char* server;
    const char* port;
    std::optional<THostAddress> answer;  // for every name
    bool looked_up;
    TServerTarget expected;
  };
  const Case cases[] = {
      {"192.168.1.1", "514", v6_answer, false, {{false, 514, Bytes({192, 168, 1, 1})}, {}}},
      {"[fe80::1]:514", "1514", v4_answer, false, {{true, 1514, Bytes({0xfe, 0x80}, 1)}, {}}},
      {"::1", "4", v4_answer, false, {{true, 4, Bytes({}, 1)}, {}}},
      {"cafe::", "", v4_answer, false, {{true, 514, Bytes({0xca, 0xfe})}, {}}},
      // Without a colon a hexadecimal word is a host name, looked up.
      {"cafe", "", v4_answer, true, {{false, 514, Bytes({10, 1, 2, 3})}, {}}},
      {"dc01", "", v6_answer, true, {{true, 514, v6_answer.Address}, {}}},
      {"v6.example", "1", v6_answer, true, {{true, 1, v6_answer.Address}, {}}},
      {"v4.example", "2", v4_answer, true, {{false, 2, Bytes({10, 1, 2, 3})}, {}}},
      {"missing.example", "3", std::nullopt, true, {{false, 3, {}}, TTargetFailure::NoAnswer}},
      {"zero.example", "5", zero4, true, {{false, 5, {}}, TTargetFailure::Unspecified}},
      {"[::]:514", "6", v4_answer, false, {{true, 6, {}}, TTargetFailure::Unspecified}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("server \"") + c.server + "\" port \"" + c.port + "\"");
    TFakeDnsQuery dns;
    if (c.answer) dns.Answer(c.server, *c.answer);
    EXPECT_EQ(ResolveServerTarget(c.server, c.port, kSyslogPort, dns, DeadlineIn(kHostLookupLimit)),
              c.expected);
    EXPECT_EQ(dns.Asked.empty(), !c.looked_up);
  }
}

TEST(ResolveServerTarget, TheDefaultPortServesOnlyAPortTextThatIsNone) {
  TFakeDnsQuery dns;
  EXPECT_EQ(ResolveServerTarget("127.0.0.1", "", kSyslogTlsPort, dns, DeadlineIn(kHostLookupLimit))
                .Target.Port,
            6514);
  EXPECT_EQ(
      ResolveServerTarget("127.0.0.1", "1514", kSyslogTlsPort, dns, DeadlineIn(kHostLookupLimit))
          .Target.Port,
      1514);
}

TEST(ResolveServerTarget, ALookupThatDoesNotAnswerByTheDeadlineIsNoAnswer) {
  TFakeDnsQuery dns;
  dns.Answer("slow.example", THostAddress{THostAddress::kIPv4, Bytes({10, 0, 0, 1})});
  dns.Held = {{"slow.example", kDnsTypeA}};
  const TServerTarget result = ResolveServerTarget("slow.example", "514", kSyslogPort, dns,
                                                   DeadlineIn(std::chrono::milliseconds(20)));
  EXPECT_EQ(result.Failure, TTargetFailure::NoAnswer);
  EXPECT_FALSE(result.Target.IPv6);
}

}  // namespace
