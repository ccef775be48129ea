/*
 * Walks from the server's certificate upwards, remembering date faults, until the first anchor or
 * other fault decides.
 */
#include "transport/tls/ChainVerdict.h"

TChainVerdict ChainVerdictOf(std::span<const TChainLink> links) {
  bool outside_validity = false;
  for (const TChainLink& link : links) {
    // Asked before Anchor, so a faulty anchor is refused.
    if (link.Faulty) return TChainVerdict::NotTrusted;
    outside_validity = outside_validity || link.OutsideValidity;
    if (link.Anchor) return outside_validity ? TChainVerdict::Expired : TChainVerdict::Trusted;
  }
  return TChainVerdict::NotTrusted;
}
