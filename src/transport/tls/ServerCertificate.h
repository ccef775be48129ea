#pragma once

#include <string>
#include <vector>

#include "transport/DeliveryOutcome.h"
#include "transport/tls/CertificatePin.h"
#include "transport/tls/TlsPolicy.h"

// How the platform's verifier judged the chain that the server sent, against TlsCaFile or the
// system's trust store, on the clock of this moment. The names are not its business: they are
// judged by CertificateNameMatches, the same on every platform.
enum class TChainVerdict {
  Trusted,     // leads to a trust anchor, every certificate on it within its validity
  Expired,     // leads to a trust anchor, but a certificate on it is expired or not yet valid
  NotTrusted,  // leads to no trust anchor (unknown or self-signed issuer, bad signature, ...)
};

// What the platform's TLS code read from the certificates that the server sent.
struct TServerCertificate {
  TSha256Digest Sha256{};  // of the server's own (first) certificate, DER bytes
  TChainVerdict Chain = TChainVerdict::NotTrusted;
  bool OutsideValidity = true;           // the server's own certificate, by its own dates
  std::vector<std::string> DnsNames;     // its subject alternative name's DNS names
  std::vector<std::string> CommonNames;  // its subject's common names
};

// The decision on the server, made in our own code on every platform. Insecure mode accepts
// any certificate. A pin accepts exactly the pinned certificate within its own dates (chain and
// names are then not asked). Otherwise the chain must be trusted and within its dates, and the
// certificate must be for the policy's ServerName. A refusal (NotTrusted, Expired,
// NameMismatch with the name as Detail, PinMismatch) carries the certificate's fingerprint.
TDeliveryOutcome JudgeServerCertificate(const TServerCertificate& certificate,
                                        const TTlsPolicy& policy);
