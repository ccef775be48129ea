#include "transport/tls/ServerCertificate.h"

#include <algorithm>

#include "transport/tls/CertificateName.h"

namespace {

TDeliveryFailure Verdict(const TServerCertificate& certificate, const TTlsPolicy& policy) {
  if (policy.Insecure) return TDeliveryFailure::None;
  if (policy.Pinned()) {
    if (std::find(policy.Pins.begin(), policy.Pins.end(), certificate.Sha256) ==
        policy.Pins.end()) {
      return TDeliveryFailure::PinMismatch;
    }
    return certificate.OutsideValidity ? TDeliveryFailure::Expired : TDeliveryFailure::None;
  }
  if (certificate.Chain == TChainVerdict::NotTrusted) return TDeliveryFailure::NotTrusted;
  if (certificate.Chain == TChainVerdict::Expired || certificate.OutsideValidity) {
    return TDeliveryFailure::Expired;
  }
  if (!CertificateNameMatches(policy.ServerName, certificate.DnsNames, certificate.CommonNames)) {
    return TDeliveryFailure::NameMismatch;
  }
  return TDeliveryFailure::None;
}

}  // namespace

TDeliveryOutcome JudgeServerCertificate(const TServerCertificate& certificate,
                                        const TTlsPolicy& policy) {
  TDeliveryOutcome outcome;
  outcome.Insecure = policy.Insecure;
  outcome.Failure = Verdict(certificate, policy);
  if (outcome.Delivered()) return outcome;
  outcome.RefusedCertificate = certificate.Sha256;
  if (outcome.Failure == TDeliveryFailure::NameMismatch) {
    outcome.Detail = "not for " + policy.ServerName;
  }
  return outcome;
}
