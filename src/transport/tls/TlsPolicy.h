#pragma once

#include <string>
#include <vector>

#include "transport/tls/CertificatePin.h"

// Whom a TLS connection accepts as the server, and who we are to it.
struct TTlsPolicy {
  // The name the certificate must carry, sent as SNI when it is no address; an address (IPv4
  // or IPv6 literal) must be among the certificate's address entries. Empty only when a pin or
  // insecure mode stands in for it.
  std::string ServerName;
  std::string CaFile;               // PEM trust anchors; empty: the system's trust store
  std::vector<TSha256Digest> Pins;  // accept exactly these certificates (each its own)
  std::string ClientCertFile;       // PKCS#12 without password; empty: none
  std::string ClientCertStore;      // Windows: the machine store's certificate; empty: none
  bool Insecure = false;            // accept any certificate (still encrypted)

  bool Pinned() const { return !Pins.empty(); }

  bool operator==(const TTlsPolicy&) const = default;
};
