#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transport/tls/CertificatePin.h"

// Which certificate of the machine's own store TlsClientCertStore asks for: by the common name
// of its subject, or by its SHA-256 fingerprint.
struct TStoreSelector {
  std::string CommonName;               // matched without regard to ASCII case
  std::optional<TSha256Digest> Sha256;  // set: the fingerprint, and the name is not asked
};

// Reads TlsClientCertStore: "CN=NAME", "sha256:" and 64 hex digits (TlsPinSha256's notations),
// or "computer" for CN=`computer_name`. An error text naming the key when it is none of them.
std::string ParseStoreSelector(std::string_view text, std::string_view computer_name,
                               TStoreSelector& selector);

// What the store says of one of its certificates.
struct TStoreCandidate {
  bool Selected = false;    // its subject's common name, or its fingerprint, is the one asked for
  bool HasKey = false;      // the store holds its private key
  bool InDate = false;      // within its validity now
  bool ForClients = false;  // no extended key usage, or one that allows clientAuth
  uint64_t NotAfter = 0;    // the end of its validity, in any unit that orders
};

// Of the candidates that are selected, have their key, are in date and are for clients, the
// one that expires last (the first of those that expire together); nullopt when there is none.
std::optional<size_t> ChooseStoreCertificate(const std::vector<TStoreCandidate>& candidates);
