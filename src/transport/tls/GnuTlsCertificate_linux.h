#pragma once

#include <memory>
#include <optional>
#include <string>

#include "transport/tls/GnuTls_linux.h"
#include "transport/tls/ServerCertificate.h"
#include "transport/tls/TlsPolicy.h"

// Owns a GnuTLS trust list.
struct TTrustListDeleter {
  const TGnuTls* GnuTls;
  void operator()(gnutls_x509_trust_list_st* list) const { GnuTls->TrustListDeinit(list, 1); }
};
using TTrustList = std::unique_ptr<gnutls_x509_trust_list_st, TTrustListDeleter>;

// The trust anchors that the chain is judged against: policy.CaFile, or the system's store
// when it is empty. Null with `settings_error` set when they cannot be read or hold no
// certificate.
TTrustList LoadTrustAnchors(const TGnuTls& gnutls, const TTlsPolicy& policy,
                            std::string& settings_error);

// What the server's certificates in `session` (after the server's Certificate message) say
// for JudgeServerCertificate: the first certificate's fingerprint, dates and names, and, when
// `anchors` is given, GnuTLS's verdict on the chain against them. nullopt with `error` set
// when there is no certificate or it cannot be read.
std::optional<TServerCertificate> ReadServerCertificate(const TGnuTls& gnutls,
                                                        gnutls_session_t session,
                                                        gnutls_x509_trust_list_t anchors,
                                                        std::string& error);
