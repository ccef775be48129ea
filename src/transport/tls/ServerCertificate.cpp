/*
 * Decides from facts already gathered whether the server is accepted, and says why not. The
 * version is settled first, then Verdict returns the first check that fails, and the outcome is
 * filled in to suit that failure. Nothing is read from the network or kept between calls, so equal
 * input gives an equal decision.
 */
#include "transport/tls/ServerCertificate.h"

#include <algorithm>

#include "transport/tls/CertificateName.h"

namespace {

const char* VersionName(TTlsVersion version) {
  switch (version) {
    case TTlsVersion::Ssl3:
      return "SSL 3.0";
    case TTlsVersion::Tls10:
      return "TLS 1.0";
    case TTlsVersion::Tls11:
      return "TLS 1.1";
    case TTlsVersion::Tls12:
      return "TLS 1.2";
    case TTlsVersion::Tls13:
      return "TLS 1.3";
    case TTlsVersion::Unknown:
      break;
  }
  return "an unknown version";
}

// What is too weak about the chain below its anchor; empty when nothing is.
std::string Weakness(const TServerCertificate& certificate) {
  // 0 means that no RSA or DSA key was found, as with a chain of elliptic curve keys, and must not
  // count as short. 1024 is reported, 2048 passes; a short key is named ahead of a SHA-1
  // signature.
  if (certificate.WeakestKeyBits != 0 && certificate.WeakestKeyBits < kMinimumKeyBits) {
    return "a key of " + std::to_string(certificate.WeakestKeyBits) + " bits";
  }
  if (certificate.WeakSignatureBelowAnchor) return "a SHA-1 signature";
  return std::string();
}

// The order of the checks decides which failure the user sees when several apply.
TDeliveryFailure Verdict(const TServerCertificate& certificate, const TTlsPolicy& policy) {
  if (policy.Insecure) return TDeliveryFailure::None;
  if (policy.Pinned()) {
    if (std::find(policy.Pins.begin(), policy.Pins.end(), certificate.Sha256) ==
        policy.Pins.end()) {
      return TDeliveryFailure::PinMismatch;
    }
    // Chain is not consulted for a pinned certificate, so a self-signed one passes while its own
    // dates hold.
    return certificate.OutsideValidity ? TDeliveryFailure::Expired : TDeliveryFailure::None;
  }
  if (certificate.Chain == TChainVerdict::NotTrusted) return TDeliveryFailure::NotTrusted;
  // Chain also covers the dates of the issuers; OutsideValidity is the server's own certificate
  // alone.
  if (certificate.Chain == TChainVerdict::Expired || certificate.OutsideValidity) {
    return TDeliveryFailure::Expired;
  }
  if (!Weakness(certificate).empty()) return TDeliveryFailure::TooWeak;
  // Without the extension there is no restriction, so only a present list that lacks server use
  // refuses.
  if (certificate.HasExtendedKeyUsage && !certificate.AllowsServerAuth) {
    return TDeliveryFailure::NotForServers;
  }
  if (!CertificateNameMatches(policy.ServerName, certificate)) {
    return TDeliveryFailure::NameMismatch;
  }
  return TDeliveryFailure::None;
}

}  // namespace

TDeliveryOutcome JudgeServerCertificate(const TServerCertificate& certificate,
                                        const TTlsPolicy& policy) {
  TDeliveryOutcome outcome;
  // Set ahead of the first return, so a refusal over the version carries it too.
  outcome.Insecure = policy.Insecure;
  // Relies on the order of TTlsVersion: Unknown comes first and so compares below Tls12. A new
  // enumerator has to keep that order.
  if (certificate.Version < TTlsVersion::Tls12) {
    outcome.Failure = TDeliveryFailure::VersionOrCipher;
    outcome.Detail = std::string("the server chose ") + VersionName(certificate.Version);
    return outcome;
  }
  outcome.Failure = Verdict(certificate, policy);
  if (outcome.Delivered()) return outcome;
  // Reached only when the certificate itself was refused; the version refusal above returns
  // without a fingerprint.
  outcome.RefusedCertificate = certificate.Sha256;
  if (outcome.Failure == TDeliveryFailure::NameMismatch) {
    outcome.Detail = "not for " + policy.ServerName;
  } else if (outcome.Failure == TDeliveryFailure::TooWeak) {
    outcome.Detail = Weakness(certificate);
  }
  return outcome;
}
