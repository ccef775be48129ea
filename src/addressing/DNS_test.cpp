#include "addressing/DNS.h"

#include <gtest/gtest.h>

#include "Gate.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "FakeDnsQuery.h"

namespace {

TDnsRecord A(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {kDnsTypeA, {a, b, c, d}}; }
TDnsRecord Aaaa(uint8_t first, uint8_t last) {
  TDnsRecord record{kDnsTypeAaaa, {}};
  record.Data[0] = first;
  record.Data[15] = last;
  return record;
}
TDnsRecord Cname() { return {kDnsTypeCname, {}}; }

THostAddress V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return {THostAddress::kIPv4, {a, b, c, d}};
}
THostAddress V6(uint8_t first, uint8_t last) {
  return {THostAddress::kIPv6, Aaaa(first, last).Data};
}

TEST(QueryHostAddresses, FirstRecordOfEachFamilyInOrder) {
  using Records = std::vector<TDnsRecord>;
  struct Case {
    const char* what;
    std::optional<Records> a;     // nullopt: the A query fails
    std::optional<Records> aaaa;  // nullopt: the AAAA query fails
    std::vector<THostAddress> expected;
  };
  const Case cases[] = {
      {"A and AAAA",
       Records{A(10, 0, 0, 1)},
       Records{Aaaa(0x20, 1)},
       {V4(10, 0, 0, 1), V6(0x20, 1)}},
      {"AAAA only", Records{}, Records{Aaaa(0x20, 2)}, {V6(0x20, 2)}},
      {"AAAA only, A query fails", std::nullopt, Records{Aaaa(0x20, 2)}, {V6(0x20, 2)}},
      {"several A records",
       Records{A(10, 0, 0, 3), A(10, 0, 0, 4), A(10, 0, 0, 5)},
       Records{},
       {V4(10, 0, 0, 3)}},
      {"alias chain",
       Records{Cname(), Cname(), A(10, 0, 0, 6), A(10, 0, 0, 7)},
       Records{Cname(), Cname(), Aaaa(0x20, 6)},
       {V4(10, 0, 0, 6), V6(0x20, 6)}},
      {"alias without address", Records{Cname()}, Records{Cname()}, {}},
      {"wrong type in an answer", Records{Aaaa(0x20, 9)}, Records{A(10, 0, 0, 9)}, {}},
      {"both queries fail", std::nullopt, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeDnsQuery dns;
    if (c.a) dns.Zone[{"host", kDnsTypeA}] = *c.a;
    if (c.aaaa) dns.Zone[{"host", kDnsTypeAaaa}] = *c.aaaa;
    std::vector<THostAddress> answers;
    QueryHostAddresses(dns, "host", answers);
    EXPECT_EQ(answers, c.expected);
    // Both queries are always made, A first, with the name exactly as given.
    const std::vector<std::pair<std::string, uint16_t>> both = {{"host", kDnsTypeA},
                                                                {"host", kDnsTypeAaaa}};
    EXPECT_EQ(dns.Asked, both);
    EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(kHostLookupLimit)),
              c.expected.empty() ? std::nullopt : std::optional(c.expected.front()));
  }
}

TEST(QueryHostAddresses, AppendsToTheCallersList) {
  TFakeDnsQuery dns;
  dns.Zone[{" Host.Example ", kDnsTypeAaaa}] = {Aaaa(0xfe, 1)};
  std::vector<THostAddress> answers = {V4(1, 2, 3, 4)};
  QueryHostAddresses(dns, " Host.Example ", answers);
  EXPECT_EQ(answers, (std::vector<THostAddress>{V4(1, 2, 3, 4), V6(0xfe, 1)}));
}

TEST(QueryHostAddresses, UnavailableResolverMakesNoQuery) {
  TFakeDnsQuery dns;
  dns.Bound = false;
  dns.Zone[{"host", kDnsTypeA}] = {A(10, 0, 0, 1)};
  EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(kHostLookupLimit)), std::nullopt);
  EXPECT_TRUE(dns.Asked.empty());
}

TEST(ResolveHostName, QueriesThatDoNotAnswerInTimeGiveWhatWasFoundByThen) {
  struct Case {
    const char* what;
    uint16_t held;      // the query that does not answer
    bool a_answers;     // whether the A query has an answer (when not held)
    bool aaaa_answers;  // whether the AAAA query has an answer (when not held)
    std::optional<THostAddress> expected;
  };
  const Case cases[] = {
      // The AAAA query waits behind the A query: it is never made in time.
      {"the A query", kDnsTypeA, true, true, std::nullopt},
      // Some servers drop AAAA queries: the A answer found in time stands.
      {"the AAAA query, after an A answer", kDnsTypeAaaa, true, true, V4(10, 0, 0, 1)},
      {"the AAAA query, after no A answer", kDnsTypeAaaa, false, true, std::nullopt},
  };
  const std::chrono::milliseconds limit(300);
  const std::chrono::milliseconds slack(2500);  // on a busy machine
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeDnsQuery dns;
    if (c.a_answers) dns.Answer("host", V4(10, 0, 0, 1));
    if (c.aaaa_answers) dns.Answer("host", V6(0x20, 1));
    dns.Held = {{"host", c.held}};

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(limit)), c.expected);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, limit);
    EXPECT_LT(took, limit + slack);

    // Let go, the abandoned lookup goes on and makes the rest of its queries.
    dns.Gate.Open();
    ASSERT_TRUE(WaitForAbandonedCalls());
    const std::vector<std::pair<std::string, uint16_t>> both = {{"host", kDnsTypeA},
                                                                {"host", kDnsTypeAaaa}};
    EXPECT_EQ(dns.Asked, both);
  }
}

// Each Test press against a silent name server would otherwise leave one more thread waiting
// in the resolver.
TEST(ResolveHostName, ANameWhoseLookupIsStillOutIsNotAskedAgain) {
  TFakeDnsQuery dns;
  dns.Answer("host", V4(10, 0, 0, 1));
  dns.Held = {{"host", kDnsTypeA}};
  for (int press = 0; press < 20; ++press) {
    EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(std::chrono::milliseconds(5))), std::nullopt);
  }
  EXPECT_EQ(dns.Gate.Held(), 1);
  // Another name is not held up by it.
  dns.Answer("other", V6(0x20, 1));
  EXPECT_EQ(ResolveHostName(dns, "other", DeadlineIn(kHostLookupLimit)), V6(0x20, 1));

  EXPECT_EQ(std::count(dns.Asked.begin(), dns.Asked.end(),
                       std::make_pair(std::string("host"), kDnsTypeA)),
            1);

  // The server answers at last; once that lookup has returned, the next one asks anew.
  dns.Gate.Open();
  ASSERT_TRUE(WaitForAbandonedCalls());
  EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(kHostLookupLimit)), V4(10, 0, 0, 1));
  EXPECT_EQ(std::count(dns.Asked.begin(), dns.Asked.end(),
                       std::make_pair(std::string("host"), kDnsTypeA)),
            2);
}

TEST(ResolveHostName, AnswersInTimeDoNotWaitForTheLimit) {
  TFakeDnsQuery dns;
  dns.Answer("host", V6(0x20, 1));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ResolveHostName(dns, "host", DeadlineIn(std::chrono::seconds(30))), V6(0x20, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
