/*
 * Runs ChainVerdictOf over a table of short chains, listed from the server's certificate up and
 * put together from six constant links that differ only in their flags.
 */
#include "transport/tls/ChainVerdict.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ChainVerdict, ReachesAnAnchorWithoutFaultOnTheWay) {
  using enum TChainVerdict;
  constexpr TChainLink kPlain{};
  // Designated initializers must follow the order of declaration: Anchor, OutsideValidity, Faulty.
  // Flags left out keep their default of false.
  constexpr TChainLink kAnchor{.Anchor = true};
  constexpr TChainLink kOld{.OutsideValidity = true};
  constexpr TChainLink kOldAnchor{.Anchor = true, .OutsideValidity = true};
  constexpr TChainLink kFaulty{.Faulty = true};
  constexpr TChainLink kFaultyAnchor{.Anchor = true, .Faulty = true};
  struct Case {
    const char* name;
    std::vector<TChainLink> links;
    TChainVerdict verdict;
  };
  // {kOld, kPlain} is NotTrusted because a date fault turns into Expired only once an anchor is
  // reached. {kOld, kFaulty, kAnchor} ends at its second link, so the remembered date has no
  // effect.
  const Case cases[] = {
      {"leaf, anchor", {kPlain, kAnchor}, Trusted},
      {"leaf, intermediate, anchor", {kPlain, kPlain, kAnchor}, Trusted},
      {"the leaf itself an anchor", {kAnchor}, Trusted},
      {"an intermediate anchor: what lies beyond is not asked",
       {kPlain, kAnchor, kFaulty},
       Trusted},
      {"beyond the anchor, out of its dates", {kPlain, kAnchor, kOld}, Trusted},
      {"no anchor", {kPlain, kPlain}, NotTrusted},
      {"nothing", {}, NotTrusted},
      {"the leaf out of its dates", {kOld, kAnchor}, Expired},
      {"the intermediate out of its dates", {kPlain, kOld, kAnchor}, Expired},
      {"the anchor out of its dates", {kPlain, kOldAnchor}, Expired},
      {"out of its dates and no anchor", {kOld, kPlain}, NotTrusted},
      {"a fault on the way", {kPlain, kFaulty, kAnchor}, NotTrusted},
      {"a fault and a date", {kOld, kFaulty, kAnchor}, NotTrusted},
      {"a faulty anchor", {kPlain, kFaultyAnchor}, NotTrusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChainVerdictOf(c.links), c.verdict);
  }
}

}  // namespace
