#pragma once

#include <optional>
#include <string>

#include "transport/GnuTls_linux.h"
#include "transport/ServerCertificate.h"
#include "transport/Transport.h"

// What the server's certificates in `session` (after the server's Certificate message) say
// for JudgeServerCertificate: the first certificate's fingerprint, dates and names, and, only
// when the policy asks for the chain (no pin, not insecure), GnuTLS's verdict on the chain
// against policy.CaFile or the system's trust store. nullopt with `error` set when there is no
// certificate or it cannot be read; `settings_error` is set instead when the trust anchors
// cannot be (TlsCaFile unreadable or without certificates).
std::optional<TServerCertificate> ReadServerCertificate(const TGnuTls& gnutls,
                                                        gnutls_session_t session,
                                                        const TTlsPolicy& policy,
                                                        std::string& error,
                                                        std::string& settings_error);
