/*
 * Checks JudgeServerCertificate against tables of certificates and policies. Each row of the first
 * table starts from the same accepted certificate and a policy for the same host, changes only the
 * fields it is about, and states the expected failure and detail, so a different result can be put
 * down to that change. Rows that break two rules at once fix which failure is reported. A second
 * test crosses the refused protocol versions with three modes of the policy: by name, by pin and
 * insecure.
 */
#include "transport/tls/ServerCertificate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Only the first byte is set and the rest stay zero, so digests made from different numbers are
// unequal.
TSha256Digest Digest(uint8_t first) {
  TSha256Digest digest{};
  digest[0] = first;
  return digest;
}

// A certificate for logs.example.com from a trusted authority, within its dates.
TServerCertificate Valid() {
  TServerCertificate certificate;
  certificate.Version = TTlsVersion::Tls12;
  // Rows that pin Digest(0x11) match this certificate; 0x22 and 0x33 stand for others.
  certificate.Sha256 = Digest(0x11);
  certificate.Chain = TChainVerdict::Trusted;
  certificate.OutsideValidity = false;
  certificate.DnsNames = {"logs.example.com"};
  certificate.HasSubjectAltName = true;
  // Differs from the host that the tests ask for, so the base certificate can match only by its
  // DNS name.
  certificate.CommonNames = {"Example Logs"};
  certificate.HasExtendedKeyUsage = true;
  certificate.AllowsServerAuth = true;
  // The smallest size that the table accepts: 2047 is refused as too weak.
  certificate.WeakestKeyBits = 2048;
  return certificate;
}

// Sets the name only; the rows add pins or the insecure mode where they need them.
TTlsPolicy ForName(const char* name) {
  TTlsPolicy policy;
  policy.ServerName = name;
  return policy;
}

TEST(ServerCertificate, DecisionTable) {
  using enum TDeliveryFailure;
  struct Case {
    const char* name;
    // Takes both objects by reference, so that one row can change the certificate, the policy or
    // both.
    std::function<void(TServerCertificate&, TTlsPolicy&)> change;
    TDeliveryFailure failure;
    // Compared in every row, so a row that leaves it out expects an outcome with an empty detail.
    const char* detail = "";
  };
  const Case cases[] = {
      {"valid", [](TServerCertificate&, TTlsPolicy&) {}, None},
      {"TLS 1.3", [](TServerCertificate& c, TTlsPolicy&) { c.Version = TTlsVersion::Tls13; }, None},
      {"no key usage extension",
       [](TServerCertificate& c, TTlsPolicy&) {
         // AllowsServerAuth is false as well, to show that it does not count when the extension is
         // absent.
         c.HasExtendedKeyUsage = false, c.AllowsServerAuth = false;
       },
       None},
      {"no RSA or DSA key (ECDSA)",
       [](TServerCertificate& c, TTlsPolicy&) { c.WeakestKeyBits = 0; }, None},
      {"an address as the name, in an address entry",
       [](TServerCertificate& c, TTlsPolicy& p) {
         // The DNS names are cleared so that only the address entry, held as four raw bytes, can
         // match the text of the name.
         c.DnsNames.clear(), c.IpAddresses = {{127, 0, 0, 7}}, p.ServerName = "127.0.0.7";
       },
       None},
      {"an address not in the address entries",
       [](TServerCertificate& c, TTlsPolicy& p) {
         // Differs from the entry in its last byte only; the detail names the address asked for,
         // not the one in the certificate.
         c.IpAddresses = {{127, 0, 0, 7}}, p.ServerName = "127.0.0.8";
       },
       NameMismatch, "not for 127.0.0.8"},
      {"a key usage for clients only",
       [](TServerCertificate& c, TTlsPolicy&) { c.AllowsServerAuth = false; }, NotForServers},
      {"a key of 2047 bits", [](TServerCertificate& c, TTlsPolicy&) { c.WeakestKeyBits = 2047; },
       TooWeak, "a key of 2047 bits"},
      {"a key of 1024 bits", [](TServerCertificate& c, TTlsPolicy&) { c.WeakestKeyBits = 1024; },
       TooWeak, "a key of 1024 bits"},
      {"a SHA-1 signature below the anchor",
       [](TServerCertificate& c, TTlsPolicy&) { c.WeakSignatureBelowAnchor = true; }, TooWeak,
       "a SHA-1 signature"},
      {"weak and for clients only: weak",
       [](TServerCertificate& c, TTlsPolicy&) {
         // The rows with two faults fix the order of precedence. Taken together they give
         // NotTrusted, Expired, TooWeak, NotForServers, NameMismatch; a change to the order of the
         // checks shows up in one of them.
         c.WeakSignatureBelowAnchor = true, c.AllowsServerAuth = false;
       },
       TooWeak, "a SHA-1 signature"},
      {"for clients only and for another name: not for servers",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.AllowsServerAuth = false, c.DnsNames = {"other.example.com"};
       },
       NotForServers},
      {"untrusted and weak: the authority is named",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.Chain = TChainVerdict::NotTrusted, c.WeakestKeyBits = 1024;
       },
       NotTrusted},
      {"expired and weak: expired",
       [](TServerCertificate& c, TTlsPolicy&) {
         c.OutsideValidity = true, c.WeakestKeyBits = 1024;
       },
       Expired},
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
       NameMismatch, "not for logs.example.com"},
      {"common name only when no alternative name",
       [](TServerCertificate& c, TTlsPolicy&) {
         // HasSubjectAltName has to be cleared too: the next row leaves it set with the same
         // common name and expects a mismatch.
         c.DnsNames.clear(), c.HasSubjectAltName = false, c.CommonNames = {"logs.example.com"};
       },
       None},
      {"common name beside an alternative name without DNS names",
       [](TServerCertificate& c, TTlsPolicy&) {
         // The extension is present but has no DNS name, and its presence alone keeps the common
         // name from being used.
         c.DnsNames.clear(), c.CommonNames = {"logs.example.com"};
       },
       NameMismatch, "not for logs.example.com"},
      {"pin matches a self-signed certificate",
       [](TServerCertificate& c, TTlsPolicy& p) {
         // Neither the authority nor the name would pass here, so the matching pin must replace
         // both checks.
         c.Chain = TChainVerdict::NotTrusted, c.DnsNames = {"self"}, p.Pins = {Digest(0x11)};
       },
       None},
      {"pin matches, no name to check",
       [](TServerCertificate&, TTlsPolicy& p) { p.ServerName.clear(), p.Pins = {Digest(0x11)}; },
       None},
      {"one of several pins matches",
       [](TServerCertificate& c, TTlsPolicy& p) {
         // The match stands second, so comparing with the first pin alone would fail this row.
         c.Chain = TChainVerdict::NotTrusted, p.Pins = {Digest(0x22), Digest(0x11)};
       },
       None},
      {"none of several pins matches",
       [](TServerCertificate&, TTlsPolicy& p) {
         // The certificate is otherwise valid: once pins are set, a trusted chain and a right name
         // do not make up for a missing match.
         p.Pins = {Digest(0x22), Digest(0x33)};
       },
       PinMismatch},
      {"pin differs from a valid certificate",
       [](TServerCertificate&, TTlsPolicy& p) { p.Pins = {Digest(0x22)}; }, PinMismatch},
      {"pin matches a weak certificate for clients only: the pin is what counts",
       [](TServerCertificate& c, TTlsPolicy& p) {
         c.WeakestKeyBits = 1024, c.AllowsServerAuth = false, p.Pins = {Digest(0x11)};
       },
       None},
      {"pin matches an expired certificate",
       [](TServerCertificate& c, TTlsPolicy& p) {
         // A pin does not lift the certificate's own dates; the next row differs in that only the
         // chain is expired, and passes.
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
         // The pin is a wrong one on purpose: insecure has to win over the pins as well as over
         // the chain, the dates and the name.
         p.Insecure = true, p.Pins = {Digest(0x22)};
       },
       None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, since a change left over from one row would alter the next.
    TServerCertificate certificate = Valid();
    TTlsPolicy policy = ForName("logs.example.com");
    c.change(certificate, policy);
    const TDeliveryOutcome outcome = JudgeServerCertificate(certificate, policy);
    EXPECT_EQ(outcome.Failure, c.failure);
    // The outcome must repeat the policy's mode whether the certificate is accepted or refused.
    EXPECT_EQ(outcome.Insecure, policy.Insecure);
    // A refused certificate is shown by its fingerprint, so that it can be pinned.
    EXPECT_EQ(outcome.RefusedCertificate,
              c.failure == None ? std::nullopt : std::optional(certificate.Sha256));
    EXPECT_EQ(outcome.Detail, c.detail);
  }
}

// The version floor holds in every mode, before anything else is asked; nothing of the
// certificate is then shown, since it was not judged.
TEST(ServerCertificate, VersionBelowTls12IsRefusedInEveryMode) {
  struct Case {
    TTlsVersion version;
    const char* detail;
  };
  // An unknown version is refused like the old ones; TLS 1.2 and 1.3 are accepted in the table
  // above.
  const Case versions[] = {
      {TTlsVersion::Unknown, "the server chose an unknown version"},
      {TTlsVersion::Ssl3, "the server chose SSL 3.0"},
      {TTlsVersion::Tls10, "the server chose TLS 1.0"},
      {TTlsVersion::Tls11, "the server chose TLS 1.1"},
  };
  for (const Case& c : versions) {
    // Mode 0 goes by name, 1 by a matching pin, 2 is insecure. Apart from its version the
    // certificate satisfies each of them, so the refusal can come only from the version.
    for (const int mode : {0, 1, 2}) {
      SCOPED_TRACE(std::string(c.detail) + ", mode " + std::to_string(mode));
      TServerCertificate certificate = Valid();
      certificate.Version = c.version;
      TTlsPolicy policy = ForName("logs.example.com");
      if (mode == 1) policy.Pins = {Digest(0x11)};
      if (mode == 2) policy.Insecure = true;
      const TDeliveryOutcome outcome = JudgeServerCertificate(certificate, policy);
      EXPECT_EQ(outcome.Failure, TDeliveryFailure::VersionOrCipher);
      EXPECT_EQ(outcome.Detail, c.detail);
      EXPECT_EQ(outcome.RefusedCertificate, std::nullopt);
      EXPECT_EQ(outcome.Insecure, policy.Insecure);
    }
  }
}

}  // namespace
