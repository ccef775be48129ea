#pragma once

#include <span>

#include "transport/tls/ServerCertificate.h"

// One certificate of a chain as the platform's chain builder left it.
struct TChainLink {
  bool Anchor = false;           // a trust anchor: in TlsCaFile, or the system's trusted root
  bool OutsideValidity = false;  // now is before its start or after its end
  bool Faulty = false;           // any other fault: a bad signature, a certificate that may
                                 // not sign others, a broken constraint, distrust, ...
};

// The verdict on a chain given from the server's own certificate up: it must reach an anchor
// (the first one counts; what lies beyond it is not asked), with no fault on the way, the
// anchor included; a certificate out of its dates on the way makes it Expired.
TChainVerdict ChainVerdictOf(std::span<const TChainLink> links);
