#include "transport/tls/ServerCertificate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TSha256Digest Digest(uint8_t first) {
  TSha256Digest digest{};
  digest[0] = first;
  return digest;
}

// A certificate for logs.example.com from a trusted authority, within its dates.
TServerCertificate Valid() {
  TServerCertificate certificate;
  certificate.Sha256 = Digest(0x11);
  certificate.Chain = TChainVerdict::Trusted;
  certificate.OutsideValidity = false;
  certificate.DnsNames = {"logs.example.com"};
  certificate.CommonNames = {"Example Logs"};
  return certificate;
}

TTlsPolicy ForName(const char* name) {
  TTlsPolicy policy;
  policy.ServerName = name;
  return policy;
}

TEST(ServerCertificate, DecisionTable) {
  using enum TDeliveryFailure;
  struct Case {
    const char* name;
    std::function<void(TServerCertificate&, TTlsPolicy&)> change;
    TDeliveryFailure failure;
  };
  const Case cases[] = {
      {"valid", [](TServerCertificate&, TTlsPolicy&) {}, None},
      {"untrusted authority",
       [](TServerCertificate& c, TTlsPolicy&) { c.Chain = TChainVerdict::NotTrusted; }, NotTrusted},
      {"untrusted and expired: the authority is named",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.Chain = TChainVerdict::NotTrusted, c.OutsideValidity = true;
       },
       NotTrusted},
      {"expired chain",
       [](TServerCertificate& c, TTlsPolicy&) { c.Chain = TChainVerdict::Expired; }, Expired},
      {"expired certificate", [](TServerCertificate& c, TTlsPolicy&) { c.OutsideValidity = true; },
       Expired},
      {"expired and for another name: expired",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.OutsideValidity = true, c.DnsNames = {"other.example.com"};
       },
       Expired},
      {"wrong name", [](TServerCertificate& c, TTlsPolicy&) { c.DnsNames = {"other.example.com"}; },
       NameMismatch},
      {"common name only when no DNS name",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.DnsNames.clear(), c.CommonNames = {"logs.example.com"};
       },
       None},
      {"pin matches a self-signed certificate",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.Chain = TChainVerdict::NotTrusted, c.DnsNames = {"self"}, p.Pins = {Digest(0x11)};
       },
       None},
      {"pin matches, no name to check",
       [](TServerCertificate&, TTlsPolicy& p) { p.ServerName.clear(), p.Pins = {Digest(0x11)}; },
       None},
      {"one of several pins matches",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.Chain = TChainVerdict::NotTrusted, p.Pins = {Digest(0x22), Digest(0x11)};
       },
       None},
      {"none of several pins matches",
       [](TServerCertificate&, TTlsPolicy& p) {
         p.Pins = {Digest(0x22), Digest(0x33)};
       },
       PinMismatch},
      {"pin differs from a valid certificate",
       [](TServerCertificate&, TTlsPolicy& p) { p.Pins = {Digest(0x22)}; }, PinMismatch},
      {"pin matches an expired certificate",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.OutsideValidity = true, p.Pins = {Digest(0x11)};
       },
       Expired},
      {"pinned certificate with an expired chain: its own dates count",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.Chain = TChainVerdict::Expired, p.Pins = {Digest(0x11)};
       },
       None},
      {"insecure takes anything",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.Chain = TChainVerdict::NotTrusted, c.OutsideValidity = true, c.DnsNames = {"x"};
         p.Insecure = true, p.Pins = {Digest(0x22)};
       },
       None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TServerCertificate certificate = Valid();
    TTlsPolicy policy = ForName("logs.example.com");
    c.change(certificate, policy);
    const TDeliveryOutcome outcome = JudgeServerCertificate(certificate, policy);
    EXPECT_EQ(outcome.Failure, c.failure);
    EXPECT_EQ(outcome.Insecure, policy.Insecure);
    // A refused certificate is shown by its fingerprint, so that it can be pinned.
    EXPECT_EQ(outcome.RefusedCertificate,
              c.failure == None ? std::nullopt : std::optional(certificate.Sha256));
    EXPECT_EQ(outcome.Detail, c.failure == NameMismatch ? "not for logs.example.com" : "");
  }
}

}  // namespace
