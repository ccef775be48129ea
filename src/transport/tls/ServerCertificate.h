#pragma once

#include <cstdint>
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

// The protocol version that the handshake settled on. Below Tls12 is refused, and so is a
// version the platform could not tell.
enum class TTlsVersion { Unknown, Ssl3, Tls10, Tls11, Tls12, Tls13 };

// The smallest RSA or DSA key that a certificate may carry, below the trust anchor.
inline constexpr unsigned kMinimumKeyBits = 2048;

// What the platform's TLS code read from the handshake and the certificates that the server
// sent. Names are kept with their whole length: an embedded NUL stays in the text.
struct TServerCertificate {
  TTlsVersion Version = TTlsVersion::Unknown;
  TSha256Digest Sha256{};  // of the server's own (first) certificate, DER bytes
  TChainVerdict Chain = TChainVerdict::NotTrusted;
  bool OutsideValidity = true;        // the server's own certificate, by its own dates
  std::vector<std::string> DnsNames;  // its subject alternative name's DNS names
  // Its subject alternative name's iPAddress entries, as they stand: 4 bytes for IPv4, 16 for
  // IPv6.
  std::vector<std::vector<uint8_t>> IpAddresses;
  // Whether it has a subject alternative name extension at all, whatever kinds of name it
  // holds (DNS, IP, e-mail, URI, ...): the common names then do not count.
  bool HasSubjectAltName = false;
  std::vector<std::string> CommonNames;  // its subject's common names
  bool HasExtendedKeyUsage = false;      // it has an extended key usage extension
  bool AllowsServerAuth = false;         // that extension lists serverAuth or anyExtendedKeyUsage
  // The smallest RSA or DSA key (modulus or prime bits) among the certificates below the trust
  // anchor, the server's own included; 0 when none of them has an RSA or DSA key.
  unsigned WeakestKeyBits = 0;
  // A certificate below the trust anchor is signed with SHA-1 (or an older digest: MD5, MD2).
  bool WeakSignatureBelowAnchor = false;
};

// The decision on the server, made in our own code on every platform. A version below TLS 1.2
// is refused first, in every mode (VersionOrCipher, the version as Detail). Insecure mode then
// accepts any certificate. A pin accepts exactly the pinned certificate within its own dates
// (chain, strength, usage and names are then not asked). Otherwise the chain must be trusted
// and within its dates; no RSA or DSA key below kMinimumKeyBits and no SHA-1 signature below
// the anchor (TooWeak, what is weak as Detail); an extended key usage must allow serverAuth
// (NotForServers); and the certificate must be for the policy's ServerName (NameMismatch,
// the name as Detail). A refusal of the certificate carries its fingerprint.
TDeliveryOutcome JudgeServerCertificate(const TServerCertificate& certificate,
                                        const TTlsPolicy& policy);
