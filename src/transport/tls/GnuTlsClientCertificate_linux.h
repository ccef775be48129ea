#pragma once

#include <string>

#include "transport/tls/GnuTls_linux.h"

// TlsClientCert read by our own bounded reader (ReadTlsFile) and handed to `credentials` from
// memory: a PKCS#12 file made with no password or with the empty one. Empty on success, else
// the settings error in our own words (TlsFileError), never GnuTLS's.
std::string LoadClientCertificate(const TGnuTls& gnutls,
                                  gnutls_certificate_credentials_t credentials,
                                  const std::string& path);
